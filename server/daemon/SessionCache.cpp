/*
 * Keeps recently checked sessions in a hash keyed by their token's digest, with one mutex over
 * every access. Remember stamps an entry from FClock, and Find answers it until the stamp is
 * MaxAge old or the session reaches its own end. Forget and ForgetUser drop entries before that.
 */
#include "SessionCache.h"

namespace vqserverd {

namespace {

QByteArray Key(const std::string& token)
{
    return QByteArray::fromStdString(vqserver::LoginStore::TokenDigest(token));
}

} // namespace

SessionCache::SessionCache(Clock clock) : FClock(std::move(clock)) {}

std::optional<vqserver::Session> SessionCache::Find(const std::string& token)
{
    const auto now = FClock();
    const QByteArray key = Key(token);
    const std::lock_guard<std::mutex> lock(FLock);
    const auto found = FByDigest.constFind(key);
    if (found == FByDigest.cend())
        return std::nullopt;
    // Age is measured on FClock, the session's end on Unix time. An entry checked 999 ms ago is
    // still answered; at 1000 ms it is removed and the caller must look it up.
    if (now - found->checked >= MaxAge || found->session.expiresUnix <= vqserver::LoginStore::NowUnix()) {
        FByDigest.remove(key);
        return std::nullopt;
    }
    return found->session;
}

void SessionCache::Remember(const std::string& token, const vqserver::Session& session)
{
    const auto now = FClock();
    const QByteArray key = Key(token);
    const std::lock_guard<std::mutex> lock(FLock);
    if (FByDigest.size() >= MaxEntries)
        DropStale(now);
    if (FByDigest.size() >= MaxEntries)
        FByDigest.clear();   // all of them fresh: the next calls look them up again
    FByDigest.insert(key, Entry{session, now});
}

void SessionCache::Forget(const std::string& token)
{
    const QByteArray key = Key(token);
    const std::lock_guard<std::mutex> lock(FLock);
    FByDigest.remove(key);
}

void SessionCache::ForgetUser(int64_t userId)
{
    const std::lock_guard<std::mutex> lock(FLock);
    // Erasing yields the next entry, so the iterator is advanced by hand only past entries that
    // stay.
    for (auto it = FByDigest.begin(); it != FByDigest.end();)
        it = it->session.userId == userId ? FByDigest.erase(it) : std::next(it);
}

void SessionCache::DropStale(std::chrono::steady_clock::time_point now)
{
    for (auto it = FByDigest.begin(); it != FByDigest.end();)
        it = now - it->checked >= MaxAge ? FByDigest.erase(it) : std::next(it);
}

} // namespace vqserverd
