// Logins and sessions as the server stores them: Argon2id hashes, tokens kept only as their
// digest, expiry, revocation, failures counted, a password change ending old sessions.
#include "BusinessServer.h"
#include "OpenStorage.h"
#include "DaemonProcess.h"
#include "ServerAdmin.h"
#include "DemoDatabase.h"
#include "LoginStore.h"
#include "ReplyCodes.h"
#include "Statement.h"
#include "Storage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace vqserver;

const QString Clerk = vqtest::DemoLogin(Demo::ClerkUser);

class Logins : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Database = std::make_unique<vqtest::DemoNetworkDatabase>(Dir.path(), QStringLiteral("logins.sqlite"));
        Server = std::make_unique<BusinessServer>(OpenStorage(Database->Location()));
        Store = std::make_unique<LoginStore>(*Server);
    }

    // Every text stored in the session table.
    QStringList StoredSessionTexts()
    {
        QStringList texts;
        Server->InReadTransaction([&] {
            Statement& select = Server->Database().Prepare("SELECT vc_digest FROM user_sessions");
            while (select.Step())
                texts.append(select.Text(0));
            select.Reset();
        });
        return texts;
    }

    QTemporaryDir Dir;
    std::unique_ptr<vqtest::DemoNetworkDatabase> Database;
    std::unique_ptr<BusinessServer> Server;
    std::unique_ptr<LoginStore> Store;
};

TEST(PasswordHashes, areArgon2idAndVerifyOnlyTheirOwnPassword)
{
    const std::string hash = PasswordHash::Hash(QByteArrayLiteral("正确的口令"), PasswordHash::Minimum());
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_TRUE(PasswordHash::Verify(hash, QByteArrayLiteral("正确的口令")));
    EXPECT_FALSE(PasswordHash::Verify(hash, QByteArrayLiteral("正确的口令 ")));
    EXPECT_FALSE(PasswordHash::Verify("not a hash", QByteArrayLiteral("正确的口令")));
    EXPECT_NE(PasswordHash::Hash(QByteArrayLiteral("正确的口令"), PasswordHash::Minimum()), hash) << "salted";
}

TEST_F(Logins, aSessionTokenIs256RandomBitsStoredOnlyAsItsDigest)
{
    const std::string token = Store->OpenSession(Demo::ClerkUser, 3600);
    const std::string other = Store->OpenSession(Demo::ClerkUser, 3600);
    EXPECT_EQ(token.size(), 64u);
    EXPECT_NE(token, other);
    const QStringList stored = StoredSessionTexts();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_FALSE(stored.contains(QString::fromStdString(token)));
    EXPECT_TRUE(stored.contains(QString::fromStdString(LoginStore::TokenDigest(token))));

    const std::optional<Session> session = Store->Authenticate(token);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->userId, Demo::ClerkUser);
    EXPECT_EQ(session->role, Role::User);
}

TEST_F(Logins, expiredRevokedClosedAndForgedTokensAuthenticateNobody)
{
    const std::string expired = Store->OpenSession(Demo::ClerkUser, 0);
    const std::string revoked = Store->OpenSession(Demo::ClerkUser, 3600);
    EXPECT_EQ(Store->RevokeSessions(Demo::ClerkUser), 1) << "the expired one is not counted";
    const std::string closed = Store->OpenSession(Demo::ClerkUser, 3600);
    Store->CloseSession(closed);
    std::string forged = closed;
    forged[0] = forged[0] == 'a' ? 'b' : 'a';

    for (const std::string& token : {expired, revoked, closed, forged, std::string(), std::string(64, '0')})
        EXPECT_FALSE(Store->Authenticate(token)) << token;
}

TEST_F(Logins, failuresAreCountedUntilTheNextLoginAndAPasswordChangeEndsSessions)
{
    EXPECT_EQ(Store->RecordFailure(Demo::ClerkUser), 1);
    EXPECT_EQ(Store->RecordFailure(Demo::ClerkUser), 2);
    EXPECT_EQ(Store->Find(Clerk)->failedLogins, 2);
    const std::string token = Store->OpenSession(Demo::ClerkUser, 3600);
    EXPECT_EQ(Store->Find(Clerk)->failedLogins, 0);

    Store->SetPassword(Clerk, QByteArrayLiteral("a new password"), PasswordHash::Minimum());
    EXPECT_FALSE(Store->Authenticate(token));
    const std::optional<LoginRecord> record = Store->Find(Clerk);
    EXPECT_TRUE(PasswordHash::Verify(record->passwordHash, QByteArrayLiteral("a new password")));
}

// A session ends when unused for the idle time, and at its absolute end however used; a use
// renews the idle time.
TEST_F(Logins, aSessionEndsWhenUnusedForTheIdleTimeAndAtItsEndHoweverUsed)
{
    constexpr int64_t Idle = 3600;
    const std::string token = Store->OpenSession(Demo::ClerkUser, 12 * 3600);
    const auto setSession = [&](const char* sql, int64_t value) {
        Server->InWriteTransaction([&] {
            Server->Database().Prepare(sql).Bind(1, value).Bind(2, QString::fromLatin1(LoginStore::TokenDigest(token))).Run();
        });
    };
    const auto lastUse = [&] {
        int64_t used = 0;
        Server->InReadTransaction([&] {
            used = *Server->Database()
                        .Prepare("SELECT l_used FROM user_sessions WHERE vc_digest = ?1")
                        .Bind(1, QString::fromLatin1(LoginStore::TokenDigest(token)))
                        .ScalarInt64();
        });
        return used;
    };
    const int64_t now = LoginStore::NowUnix();

    // Begun two hours ago, used half an hour ago: it goes on, and this use is noted.
    setSession("UPDATE user_sessions SET l_created = ?1 WHERE vc_digest = ?2", now - 7200);
    setSession("UPDATE user_sessions SET l_used = ?1 WHERE vc_digest = ?2", now - 1800);
    ASSERT_TRUE(Store->Authenticate(token, Idle));
    EXPECT_GE(lastUse(), now);
    // Unused for longer than the idle time: ended (without an idle time it would go on).
    setSession("UPDATE user_sessions SET l_used = ?1 WHERE vc_digest = ?2", now - Idle - 5);
    setSession("UPDATE user_sessions SET l_created = ?1 WHERE vc_digest = ?2", now - Idle - 5);
    EXPECT_FALSE(Store->Authenticate(token, Idle));
    EXPECT_TRUE(Store->Authenticate(token));
    // A session of before uses were noted counts from its start.
    setSession("UPDATE user_sessions SET l_used = ?1 WHERE vc_digest = ?2", 0);
    EXPECT_FALSE(Store->Authenticate(token, Idle));
    setSession("UPDATE user_sessions SET l_created = ?1 WHERE vc_digest = ?2", now - 60);
    EXPECT_TRUE(Store->Authenticate(token, Idle));
    // In use all along, it still ends at its absolute end.
    setSession("UPDATE user_sessions SET l_expires = ?1 WHERE vc_digest = ?2", now - 1);
    EXPECT_FALSE(Store->Authenticate(token, Idle));
}

TEST_F(Logins, administrationRefusesWhatWouldBreakTheOneLoginPerUserRule)
{
    auto refusal = [](const std::function<void()>& work) {
        try {
            work();
        } catch (const Refusal& refusal) {
            return refusal.Code();
        }
        return 0;
    };
    const QByteArray password = QByteArrayLiteral("long enough");
    const PasswordHash::Cost cost = PasswordHash::Minimum();
    EXPECT_EQ(refusal([&] { Store->SetPassword(QStringLiteral("second"), password, cost, Demo::ClerkUser); }),
              ReplyCode::BadRequest);
    EXPECT_EQ(refusal([&] { Store->SetPassword(QStringLiteral("nobody"), password, cost); }), ReplyCode::NotFound);
    EXPECT_EQ(refusal([&] { Store->SetPassword(QStringLiteral("ghost"), password, cost, 999); }), ReplyCode::NotFound);
    EXPECT_EQ(refusal([&] { Store->SetPassword(QStringLiteral("has space"), password, cost, 9); }),
              ReplyCode::BadRequest);
    EXPECT_EQ(refusal([&] { Store->SetRole(QStringLiteral("nobody"), Role::Admin); }), ReplyCode::NotFound);

    EXPECT_EQ(refusal([&] { Store->SetPassword(QStringLiteral("auditor"), password, cost, Demo::ViewerUser); }),
              ReplyCode::BadRequest)
        << "the viewer has a login already";
    ServerAdmin::AddUser(*Server, 9, QStringLiteral("赵审计"));
    // A taken login named for another user is refused, and its owner keeps it, his password
    // and his sessions.
    const std::string clerkSession = Store->OpenSession(Demo::ClerkUser, 3600);
    const std::string clerkHash = Store->Find(Clerk)->passwordHash;
    EXPECT_EQ(refusal([&] { Store->SetPassword(Clerk, password, cost, 9); }), ReplyCode::BadRequest);
    EXPECT_EQ(Store->Find(Clerk)->userId, Demo::ClerkUser);
    EXPECT_EQ(Store->Find(Clerk)->passwordHash, clerkHash);
    EXPECT_TRUE(Store->Authenticate(clerkSession));
    // Named with its own user, it is a change of password.
    Store->SetPassword(Clerk, password, cost, Demo::ClerkUser);
    EXPECT_FALSE(Store->Authenticate(clerkSession));
    Store->SetPassword(QStringLiteral("auditor"), password, cost, 9);
    EXPECT_EQ(Store->Find(QStringLiteral("auditor"))->userId, 9);
    EXPECT_EQ(Store->Find(QStringLiteral("auditor"))->role, Role::User);
    Store->SetRole(QStringLiteral("auditor"), Role::Admin);
    EXPECT_EQ(Store->Find(QStringLiteral("auditor"))->role, Role::Admin);
}

} // namespace
