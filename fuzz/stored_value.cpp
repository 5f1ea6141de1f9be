// Fuzz target: the server's reading of stored parameter values. The first byte picks the
// parameter's encryption mode (none, 1 or 2) and the user whose id keyed the stored value, the
// second the user who asks; the rest is the stored text (UTF-8), put into an in-memory
// database as a damaged or foreign file could hold it. Reading it either refuses, with a
// message and a database-fault or key code, or answers: the plain value deciphered from the
// stored text, and for the asking user a value that deciphers (under that user's key) to the
// same plain value. Nothing is written.
#include "FuzzSupport.h"
#include "OpenStorage.h"

#include "AccountParams.h"
#include "BusinessServer.h"
#include "ParamValueCipher.h"
#include "ReplyCodes.h"
#include "Statement.h"
#include "Storage.h"

#include <cstdint>

namespace {

constexpr int64_t AccountSet = 12;
constexpr int64_t Users[] = {1, 2, 7, 1234567};
constexpr char ModeTwoKey[] = "fuzzKeyText01234";

QString Code(int mode)
{
    return mode == 0 ? QStringLiteral("PLAIN_ZH") : QStringLiteral("MODE%1_ZH").arg(mode);
}

vqserver::BusinessServer& Server()
{
    static vqserver::BusinessServer* server = [] {
        qputenv("VQ_PARAM_KEY", ModeTwoKey);
        auto* made = new vqserver::BusinessServer(vqserver::OpenStorage(QStringLiteral(":memory:"), vqserver::SqliteOpen::CreateIfMissing));
        made->Database().Exec("INSERT INTO users VALUES (1, 'a'); INSERT INTO users VALUES (2, 'b');"
                              "INSERT INTO account_sets VALUES (12, '账套', 1);"
                              "INSERT INTO param_encryption VALUES ('MODE1_ZH', 1);"
                              "INSERT INTO param_encryption VALUES ('MODE2_ZH', 2)");
        return made;
    }();
    return *server;
}

QByteArray KeyOf(int mode, int64_t user)
{
    return mode == 1 ? QByteArray::number(static_cast<qlonglong>(user)) : QByteArray(ModeTwoKey);
}

void Store(vqserver::Storage& db, const QString& code, const QString& stored, int64_t keyUser)
{
    db.Prepare("INSERT INTO account_params(l_ztbh, vc_csdm, vc_csz, l_keyuser) VALUES (?1, ?2, ?3, ?4) "
               "ON CONFLICT(l_ztbh, vc_csdm) DO UPDATE SET vc_csz = excluded.vc_csz, l_keyuser = excluded.l_keyuser")
        .Bind(1, AccountSet)
        .Bind(2, code)
        .Bind(3, stored)
        .Bind(4, keyUser)
        .Run();
}

void CheckRefusal(const vqserver::Refusal& refusal)
{
    FUZZ_CHECK(!refusal.Message().isEmpty(), "a refusal says why");
    FUZZ_CHECK(refusal.Code() == vqserver::ReplyCode::ServerFault || refusal.Code() == vqserver::ReplyCode::KeyUnavailable
                   || refusal.Code() == vqserver::ReplyCode::BadRequest,
               "a stored value that cannot be read is a database fault (or the value cannot be keyed anew)");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int mode = data[0] % 3;
    const int64_t keyUser = Users[(data[0] / 3) % std::size(Users)];
    const int64_t askingUser = Users[data[1] % std::size(Users)];
    const QString stored = fuzz::Utf8Text(data + 2, size - 2);
    const QString code = Code(mode);

    vqserver::BusinessServer& server = Server();
    vqserver::Storage& db = server.Database();
    server.InWriteTransaction([&] { Store(db, code, stored, keyUser); });
    db.Begin(vqserver::TransactionKind::Read);
    vqserver::AccountParams params(db);
    try {
        const QString plain = params.PlainValue(AccountSet, code);
        if (mode == 0)
            FUZZ_CHECK(plain == stored, "a plain value reads as stored");
        else if (!stored.isEmpty())
            FUZZ_CHECK(ParamValueCipher::Decipher(stored, KeyOf(mode, keyUser)) == plain,
                       "the plain value is the stored text deciphered under its key");
        const QString answered = params.ValueFor(AccountSet, code, QString(), askingUser);
        if (mode == 0 || stored.isEmpty())
            FUZZ_CHECK(answered == plain, "a plain or empty value is answered as it is");
        else if (plain.isEmpty())
            FUZZ_CHECK(answered.isEmpty() || ParamValueCipher::Decipher(answered, KeyOf(mode, askingUser)) == plain,
                       "a value that deciphers to nothing is answered empty, or as a text that deciphers to nothing");
        else
            FUZZ_CHECK(ParamValueCipher::Decipher(answered, KeyOf(mode, askingUser)) == plain,
                       "the answered value deciphers under the asking user's key to the plain value");
    } catch (const vqserver::Refusal& refusal) {
        CheckRefusal(refusal);
    }
    db.Rollback();
    return 0;
}
