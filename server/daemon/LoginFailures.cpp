/*
 * Counts failures in a row per key in a hash, beside a list that keeps the keys in order of last
 * failure. Each entry holds its place in the list, so a key is moved or dropped without a search;
 * one mutex guards both.
 */
#include "LoginFailures.h"

namespace vqserverd {

int LoginFailures::Fail(const QString& key, Clock::time_point now)
{
    const std::lock_guard<std::mutex> lock(FLock);
    auto found = FByName.find(key);
    if (found == FByName.end()) {
        // Only a new key evicts: the 10001st replaces the oldest, and the size stays 10000.
        if (FByName.size() >= MaxNames) {
            FByName.remove(FOldestFirst.front());
            FOldestFirst.pop_front();
        }
        found = FByName.insert(key, Entry{});
    } else {
        FOldestFirst.erase(found->age);
        if (FQuiet.count() > 0 && now - found->last >= FQuiet)
            found->failures = 0;
    }
    found->age = FOldestFirst.insert(FOldestFirst.end(), key);
    found->last = now;
    return ++found->failures;
}

void LoginFailures::Succeed(const QString& key)
{
    const std::lock_guard<std::mutex> lock(FLock);
    const auto found = FByName.find(key);
    if (found == FByName.end())
        return;
    FOldestFirst.erase(found->age);
    FByName.erase(found);
}

qsizetype LoginFailures::NamesKept() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FByName.size();
}

} // namespace vqserverd
