#include "LoginFailures.h"

namespace vqserverd {

int LoginFailures::Fail(const QString& loginName)
{
    const std::lock_guard<std::mutex> lock(FLock);
    auto found = FByName.find(loginName);
    if (found == FByName.end()) {
        if (FByName.size() >= MaxNames) {
            FByName.remove(FOldestFirst.front());
            FOldestFirst.pop_front();
        }
        found = FByName.insert(loginName, Entry{});
    } else {
        FOldestFirst.erase(found->age);
    }
    found->age = FOldestFirst.insert(FOldestFirst.end(), loginName);
    return ++found->failures;
}

void LoginFailures::Succeed(const QString& loginName)
{
    const std::lock_guard<std::mutex> lock(FLock);
    const auto found = FByName.find(loginName);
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
