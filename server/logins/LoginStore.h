#pragma once
// Who may log in and the sessions they hold: each login name belongs to one user and keeps
// the Argon2id hash of its password, its role and its count of failed logins; each session
// is kept only as the SHA-256 of its token (a random 256-bit value the server hands out
// once), with its expiry and whether it was revoked. Nothing here is held in memory: every
// instance of the server on the same database sees the same sessions.
#include "BusinessServer.h"
#include "PasswordHash.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vqserver {

enum class Role { User = 0, Admin = 1 };

struct LoginRecord {
    int64_t userId = 0;
    std::string passwordHash;
    Role role = Role::User;
    int failedLogins = 0;   // since the last successful one
};

// What the administrator sees of a login: its user, role, failures in a row and the sessions
// it holds open (their number and when one of them was last used).
struct LoginOverview {
    int64_t userId = 0;
    QString loginName;
    Role role = Role::User;
    int failedLogins = 0;
    int openSessions = 0;
    std::optional<int64_t> lastUseUnix;   // the latest use of any of them (its start when unused)
};

// One open session, as the administrator sees it (never its token or digest).
struct OpenSessionEntry {
    int64_t userId = 0;
    QString loginName;
    int64_t createdUnix = 0;
    int64_t expiresUnix = 0;
};

struct Session {
    int64_t userId = 0;
    Role role = Role::User;
    int64_t expiresUnix = 0;   // the absolute end, whatever the use
};

class LoginStore {
public:
    explicit LoginStore(BusinessServer& server);

    std::optional<LoginRecord> Find(const QString& loginName);

    // A failed login: one more in the count, which the answer's delay grows with. Answers
    // the new count.
    int RecordFailure(int64_t userId);
    // Opens a session for the user (resetting the failure count) that ends `lifetimeSeconds`
    // from now at the latest; answers its token. The token is never stored: only its hash is.
    std::string OpenSession(int64_t userId, int64_t lifetimeSeconds);
    // The session of a token that is known, not revoked, not at its end and, with
    // `idleSeconds` > 0, used within the last `idleSeconds`. A use is noted (at most once in
    // UseNoteSeconds), so that a session in use goes on until its absolute end.
    std::optional<Session> Authenticate(const std::string& token, int64_t idleSeconds = 0);
    static constexpr int64_t UseNoteSeconds = 60;
    void CloseSession(const std::string& token);
    // Revokes every open session of the user; answers how many.
    int RevokeSessions(int64_t userId);

    // Administration, each one write transaction; refusals are thrown as Refusal.
    // Sets the password of a login name (and revokes its sessions). A login name not yet
    // known is given to the existing user `newLoginUserId`; a known one named with another
    // user than its own is refused, so that no login is ever taken over.
    void SetPassword(const QString& loginName, const QByteArray& password, PasswordHash::Cost cost,
                     std::optional<int64_t> newLoginUserId = std::nullopt);
    void SetRole(const QString& loginName, Role role);
    // The user id of a login name; refuses with NotFound when unknown.
    int64_t RequireUser(const QString& loginName);
    // Every login, by user id.
    std::vector<LoginOverview> Overview();
    // The sessions open now (not revoked, not expired), of one login or of all, newest first.
    std::vector<OpenSessionEntry> OpenSessions(const std::optional<QString>& loginName = std::nullopt);

    // The stored form of a token.
    static std::string TokenDigest(const std::string& token);
    static int64_t NowUnix();

private:
    BusinessServer& FServer;
};

} // namespace vqserver
