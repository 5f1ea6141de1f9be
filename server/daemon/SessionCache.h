#pragma once
// Sessions found valid a moment ago, so that a call needs no look-up of its own: a token
// checked against the database less than MaxAge ago is taken as valid again (until its
// absolute end). A logout, a revocation, an expiry or a password change elsewhere (another
// instance, vqserver) therefore takes effect within MaxAge, one second, on every instance;
// what this instance ends itself takes effect at once. Tokens are kept only as their digest,
// and at most MaxEntries of them.
#include "LoginStore.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace vqserverd {

class SessionCache {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds MaxAge{1000};
    static constexpr qsizetype MaxEntries = 20000;

    explicit SessionCache(Clock clock = &std::chrono::steady_clock::now);

    // The session of a token checked less than MaxAge ago and not at its end; nullopt when it
    // must be looked up.
    std::optional<vqserver::Session> Find(const std::string& token);
    // A session just found valid in the database.
    void Remember(const std::string& token, const vqserver::Session& session);
    // Ends what this instance knows of a token, or of every session of a user.
    void Forget(const std::string& token);
    void ForgetUser(int64_t userId);

private:
    struct Entry {
        vqserver::Session session;
        std::chrono::steady_clock::time_point checked;
    };
    void DropStale(std::chrono::steady_clock::time_point now);

    Clock FClock;
    std::mutex FLock;
    QHash<QByteArray, Entry> FByDigest;
};

} // namespace vqserverd
