/*
 * Keeps logins and their sessions in the tables user_logins and user_sessions, using the
 * transactions of the BusinessServer it was given. OpenSession hands out a random token and stores
 * its digest; Authenticate and CloseSession compute the digest again to find the row. A session
 * stops working when it expires or sits idle too long, when its row is deleted, or when
 * RevokeSessions or SetPassword marks it revoked. RecordFailure raises the login's failure count,
 * which OpenSession and SetPassword set back to 0.
 */
#include "LoginStore.h"

#include "ReplyCodes.h"
#include "Statement.h"
#include "Storage.h"

#include <QDateTime>

#include <sodium.h>

namespace vqserver {

namespace {

constexpr size_t TokenBytes = 32;   // 256 bits

// sodium_bin2hex also writes a closing zero, so the buffer takes one more than the digits and is
// cut back: 32 bytes need 65 characters and give 64.
std::string Hex(const unsigned char* bytes, size_t size)
{
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.resize(size * 2);
    return text;
}

void CheckLoginName(const QString& loginName)
{
    if (loginName.isEmpty() || loginName.size() > 64)
        Refuse(ReplyCode::BadRequest, QStringLiteral("登录名须为 1 到 64 个字符"));
    for (QChar c : loginName)
        if (c.isSpace() || !c.isPrint())
            Refuse(ReplyCode::BadRequest, QStringLiteral("登录名不能含空白或控制字符"));
}

} // namespace

LoginStore::LoginStore(BusinessServer& server) : FServer(server)
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

int64_t LoginStore::NowUnix()
{
    // The machine's own clock: servers sharing a database judge expiry each by their own, so these
    // must agree.
    return QDateTime::currentSecsSinceEpoch();
}

// Hashes the hex text as handed out, not the raw bytes. 256 random bits need no salt, and without
// one the same token gives the same digest, so a session can be looked up by equality.
std::string LoginStore::TokenDigest(const std::string& token)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    return Hex(digest, sizeof digest);
}

std::optional<LoginRecord> LoginStore::Find(const QString& loginName)
{
    std::optional<LoginRecord> found;
    FServer.InReadTransaction([&] {
        Statement& select = FServer.Database().Prepare(
            "SELECT l_user, vc_hash, l_role, l_failed FROM user_logins WHERE vc_login = ?1");
        select.Bind(1, loginName);
        if (select.Step()) {
            const QByteArray hash = select.Text(1).toLatin1();
            found = LoginRecord{select.Int64(0), hash.toStdString(), select.Int(2) == 1 ? Role::Admin : Role::User,
                                select.Int(3)};
        }
        select.Reset();
    });
    return found;
}

int LoginStore::RecordFailure(int64_t userId)
{
    int count = 0;
    FServer.InWriteTransaction([&] {
        Storage& db = FServer.Database();
        // The addition happens in SQL, so two failures at the same moment both count; the read
        // after it, in the same transaction, includes this one. A user without a login changes no
        // row and answers 0.
        db.Prepare("UPDATE user_logins SET l_failed = l_failed + 1 WHERE l_user = ?1").Bind(1, userId).Run();
        count = static_cast<int>(
            db.Prepare("SELECT l_failed FROM user_logins WHERE l_user = ?1").Bind(1, userId).ScalarInt64().value_or(0));
    });
    return count;
}

std::string LoginStore::OpenSession(int64_t userId, int64_t lifetimeSeconds)
{
    unsigned char random[TokenBytes];
    randombytes_buf(random, sizeof random);
    const std::string token = Hex(random, sizeof random);
    sodium_memzero(random, sizeof random);
    // One reading of the clock serves the whole transaction: at 1000 with a lifetime of 3600,
    // sessions ending at 1000 or before are deleted and the new one ends at 4600.
    const int64_t now = NowUnix();
    FServer.InWriteTransaction([&] {
        Storage& db = FServer.Database();
        db.Prepare("UPDATE user_logins SET l_failed = 0 WHERE l_user = ?1").Bind(1, userId).Run();
        // Sessions that ended are of no more use: keep the table small.
        db.Prepare("DELETE FROM user_sessions WHERE l_user = ?1 AND (l_expires <= ?2 OR l_revoked <> 0)")
            .Bind(1, userId)
            .Bind(2, now)
            .Run();
        db.Prepare("INSERT INTO user_sessions(vc_digest, l_user, l_created, l_expires, l_used) VALUES (?1, ?2, ?3, ?4, ?3)")
            .Bind(1, QString::fromLatin1(TokenDigest(token)))
            .Bind(2, userId)
            .Bind(3, now)
            .Bind(4, now + lifetimeSeconds)
            .Run();
    });
    return token;
}

// Looks the token up in a read transaction and opens a write transaction only when a use is due to
// be noted. The role is read from user_logins each time, so a change by SetRole shows at the next
// call; a session whose user has no login row counts as User.
std::optional<Session> LoginStore::Authenticate(const std::string& token, int64_t idleSeconds)
{
    // Tokens are 64 hex digits; anything else cannot be one of ours.
    if (token.size() != TokenBytes * 2)
        return std::nullopt;
    const QString digest = QString::fromLatin1(TokenDigest(token));
    const int64_t now = NowUnix();
    std::optional<Session> session;
    int64_t lastUse = now;
    // Asked before every call a desk makes: a lookup cut by a failover is made again.
    FServer.InTransactionRunAgainIfCut(TransactionKind::Read, [&] {
        // A run that was cut may already have filled this in; the next run must start from
        // nothing.
        session.reset();
        // A session of before the use was noted counts as used when it began.
        Statement& select = FServer.Database().Prepare(
            "SELECT s.l_user, COALESCE(l.l_role, 0), s.l_expires, "
            "CASE WHEN s.l_used > s.l_created THEN s.l_used ELSE s.l_created END FROM user_sessions s "
            "LEFT JOIN user_logins l ON l.l_user = s.l_user "
            "WHERE s.vc_digest = ?1 AND s.l_revoked = 0 AND s.l_expires > ?2");
        select.Bind(1, digest).Bind(2, now);
        if (select.Step()) {
            lastUse = select.Int64(3);
            // With idleSeconds 900 at time 10000, a last use at 9101 still passes and one at 9100
            // does not. 0 switches the idle test off.
            if (idleSeconds <= 0 || lastUse > now - idleSeconds)
                session = Session{select.Int64(0), select.Int(1) == 1 ? Role::Admin : Role::User, select.Int64(2)};
        }
        select.Reset();
    });
    // The stored use may lag by up to 59 s. idleSeconds must be above UseNoteSeconds for uses to
    // be noted: at 60 or less, a session that passed the idle test was last noted under 60 s ago.
    if (session && idleSeconds > 0 && now - lastUse >= UseNoteSeconds)
        FServer.InTransactionRunAgainIfCut(TransactionKind::Write, [&] {
            // The test on l_used keeps a later use noted by another call from being set back, and
            // makes a second run harmless.
            FServer.Database()
                .Prepare("UPDATE user_sessions SET l_used = ?2 WHERE vc_digest = ?1 AND l_used < ?2")
                .Bind(1, digest)
                .Bind(2, now)
                .Run();
        });
    return session;
}

void LoginStore::CloseSession(const std::string& token)
{
    FServer.InWriteTransaction([&] {
        FServer.Database()
            .Prepare("DELETE FROM user_sessions WHERE vc_digest = ?1")
            .Bind(1, QString::fromLatin1(TokenDigest(token)))
            .Run();
    });
}

int LoginStore::RevokeSessions(int64_t userId)
{
    int revoked = 0;
    FServer.InWriteTransaction([&] {
        Storage& db = FServer.Database();
        const int64_t now = NowUnix();
        // Counted before the update, since the rows it marks no longer match l_revoked = 0.
        revoked = static_cast<int>(
            db.Prepare("SELECT COUNT(*) FROM user_sessions WHERE l_user = ?1 AND l_revoked = 0 AND l_expires > ?2")
                .Bind(1, userId)
                .Bind(2, now)
                .ScalarInt64()
                .value_or(0));
        db.Prepare("UPDATE user_sessions SET l_revoked = 1 WHERE l_user = ?1 AND l_revoked = 0 AND l_expires > ?2")
            .Bind(1, userId)
            .Bind(2, now)
            .Run();
    });
    return revoked;
}

void LoginStore::SetPassword(const QString& loginName, const QByteArray& password, PasswordHash::Cost cost,
                             std::optional<int64_t> newLoginUserId)
{
    CheckLoginName(loginName);
    // Hashed before the transaction opens, because the hashing is slow by design and would hold
    // the write transaction open meanwhile.
    const std::string hash = PasswordHash::Hash(password, cost);
    FServer.InWriteTransaction([&] {
        Storage& db = FServer.Database();
        std::optional<int64_t> userId =
            db.Prepare("SELECT l_user FROM user_logins WHERE vc_login = ?1").Bind(1, loginName).ScalarInt64();
        if (!userId) {
            if (!newLoginUserId)
                Refuse(ReplyCode::NotFound, QStringLiteral("登录名 %1 不存在").arg(loginName));
            // ScalarInt64 gives no value when no row matched, so the SELECT 1 queries test for
            // existence.
            if (!db.Prepare("SELECT 1 FROM users WHERE l_id = ?1").Bind(1, *newLoginUserId).ScalarInt64())
                Refuse(ReplyCode::NotFound, QStringLiteral("用户 %1 不存在").arg(*newLoginUserId));
            // Keeps a user to one login name, which the statements that update or join by l_user
            // count on.
            if (db.Prepare("SELECT 1 FROM user_logins WHERE l_user = ?1").Bind(1, *newLoginUserId).ScalarInt64())
                Refuse(ReplyCode::BadRequest, QStringLiteral("用户 %1 已有登录名").arg(*newLoginUserId));
            db.Prepare("INSERT INTO user_logins(vc_login, l_user, vc_hash) VALUES (?1, ?2, ?3)")
                .Bind(1, loginName)
                .Bind(2, *newLoginUserId)
                .Bind(3, QString::fromLatin1(hash))
                .Run();
            return;
        }
        // A login name belongs to one user: naming another user for it would take it over.
        if (newLoginUserId && *newLoginUserId != *userId)
            Refuse(ReplyCode::BadRequest,
                   QStringLiteral("登录名 %1 已属于用户 %2，未作任何修改").arg(loginName).arg(*userId));
        db.Prepare("UPDATE user_logins SET vc_hash = ?2, l_failed = 0 WHERE vc_login = ?1")
            .Bind(1, loginName)
            .Bind(2, QString::fromLatin1(hash))
            .Run();
        // Whoever knew the old password holds no session past its change.
        db.Prepare("UPDATE user_sessions SET l_revoked = 1 WHERE l_user = ?1").Bind(1, *userId).Run();
    });
}

// Open sessions stay and take the new role at their next Authenticate. The name is looked up
// first, as an UPDATE for an unknown one would change nothing without an error.
void LoginStore::SetRole(const QString& loginName, Role role)
{
    FServer.InWriteTransaction([&] {
        Storage& db = FServer.Database();
        if (!db.Prepare("SELECT 1 FROM user_logins WHERE vc_login = ?1").Bind(1, loginName).ScalarInt64())
            Refuse(ReplyCode::NotFound, QStringLiteral("登录名 %1 不存在").arg(loginName));
        db.Prepare("UPDATE user_logins SET l_role = ?2 WHERE vc_login = ?1")
            .Bind(1, loginName)
            .Bind(2, static_cast<int>(role))
            .Run();
    });
}

int64_t LoginStore::RequireUser(const QString& loginName)
{
    std::optional<LoginRecord> record = Find(loginName);
    if (!record)
        Refuse(ReplyCode::NotFound, QStringLiteral("登录名 %1 不存在").arg(loginName));
    return record->userId;
}

std::vector<LoginOverview> LoginStore::Overview()
{
    std::vector<LoginOverview> logins;
    FServer.InReadTransaction([&] {
        // The conditions on the session stand in ON, not WHERE, so that a login without an open
        // session keeps its line, with a count of 0 and a NULL last use.
        Statement& select = FServer.Database().Prepare(
            "SELECT l.l_user, l.vc_login, l.l_role, l.l_failed, COUNT(s.vc_digest), "
            "MAX(CASE WHEN s.l_used > s.l_created THEN s.l_used ELSE s.l_created END) "
            "FROM user_logins l LEFT JOIN user_sessions s "
            "ON s.l_user = l.l_user AND s.l_revoked = 0 AND s.l_expires > ?1 "
            "GROUP BY l.l_user, l.vc_login, l.l_role, l.l_failed ORDER BY l.l_user");
        select.Bind(1, NowUnix());
        while (select.Step()) {
            LoginOverview login;
            login.userId = select.Int64(0);
            login.loginName = select.Text(1);
            login.role = select.Int(2) == 1 ? Role::Admin : Role::User;
            login.failedLogins = select.Int(3);
            login.openSessions = select.Int(4);
            if (!select.IsNull(5))
                login.lastUseUnix = select.Int64(5);
            logins.push_back(std::move(login));
        }
        select.Reset();
    });
    return logins;
}

std::vector<OpenSessionEntry> LoginStore::OpenSessions(const std::optional<QString>& loginName)
{
    std::vector<OpenSessionEntry> sessions;
    FServer.InReadTransaction([&] {
        Statement& select = FServer.Database().Prepare(
            "SELECT s.l_user, COALESCE(l.vc_login, ''), s.l_created, s.l_expires "
            "FROM user_sessions s LEFT JOIN user_logins l ON l.l_user = s.l_user "
            "WHERE s.l_revoked = 0 AND s.l_expires > ?1 AND (?2 = 0 OR l.vc_login = ?3) "
            "ORDER BY s.l_created DESC, s.l_user");
        // ?2 switches the name filter: 0 lists every open session, with an empty name where the
        // user has no login; 1 keeps those of the login ?3, and an unknown name gives an empty
        // list.
        select.Bind(1, NowUnix()).Bind(2, loginName ? 1 : 0).Bind(3, loginName.value_or(QString()));
        while (select.Step())
            sessions.push_back({select.Int64(0), select.Text(1), select.Int64(2), select.Int64(3)});
        select.Reset();
    });
    return sessions;
}

} // namespace vqserver
