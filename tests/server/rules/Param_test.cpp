// Account parameters and the table of enciphered parameters: defaults, names in lower case,
// mode 1 re-keyed for the user who asks, mode 2 under the key setting, and what the server
// does when it sets a value.
#include "ServerTestSupport.h"

#include "AccountParams.h"
#include "DemoDatabase.h"
#include "ParamValueCipher.h"
#include "ReplyCodes.h"
#include "ServerAdmin.h"

#include "RecordSetXml.h"

#include <QFile>

#include <utility>

namespace servertest {
namespace {

using namespace vqserver;

constexpr int Set12 = Demo::SwitchAccountSet;

// The tests compare three views of one parameter: ParamValue gives what a given user is answered,
// Plain what the server reads for itself, and StoredLength how long the text in the table is. A
// value that is enciphered at rest therefore shows as a readable Plain with a longer StoredLength.
class ParamTest : public DemoServerTest {
protected:
    BusinessServer& Server() { return As(Demo::AdminUser).Server(); }
    // The plain value as the server reads it itself.
    QString Plain(int accountSetId, const char* code)
    {
        QString value;
        Server().InReadTransaction([&] {
            value = AccountParams(Server().Database()).PlainValue(accountSetId, QString::fromLatin1(code), "<none>");
        });
        return value;
    }
    // Length of the text stored in the table.
    qint64 StoredLength(int accountSetId, const char* code)
    {
        // The code goes into the SQL text as it stands, so pass it in the case the table holds,
        // upper case in these tests. An enciphered short value has length 24: one 16-byte block
        // makes six Base64 groups of four characters.
        return QueryInt(Location(),
                        QStringLiteral("SELECT length(vc_csz) FROM account_params WHERE l_ztbh = %1 AND vc_csdm = '%2'")
                            .arg(accountSetId)
                            .arg(QString::fromLatin1(code)));
    }
};

TEST_F(ParamTest, shouldAnswerTheDefaultForAMissingParameter)
{
    // The caller sends its own default, 7, with the request. A missing parameter is not an error:
    // the code stays 0 and the default comes back in VC_CSZ.
    const BusinessResult answer = Call(QStringLiteral("Get_Account_SysParam"),
                                       ParamRequest(Set12, QStringLiteral("NO_SUCH_PARAM"), QStringLiteral("7")));

    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(FlattenRecords(answer.data, {"VC_CSZ"}), "VC_CSZ=7");
}

TEST_F(ParamTest, shouldFindAParameterNamedInLowerCase)
{
    ServerAdmin::SetParam(Server(), Set12, QStringLiteral("GZ_JD"), QStringLiteral("4"), Demo::AdminUser);

    EXPECT_EQ(ParamValue(Set12, QStringLiteral("gz_jd")), "4");
}

TEST_F(ParamTest, shouldListTheEncipheredParametersWithTheirModes)
{
    const BusinessResult answer = Call(QStringLiteral("Get_SysParam_Encrypt"), QString());

    EXPECT_EQ(answer.code, 0);
    // The expected text fixes the order of the rows as well as their modes.
    EXPECT_EQ(FlattenRecords(answer.data, {"VC_CSDM", "L_JMFS"}), "VC_CSDM=TGH_ZH L_JMFS=1 | VC_CSDM=ZJJK_ZH L_JMFS=2");
}

TEST_F(ParamTest, shouldKeyAModeOneValueWithTheIdOfTheUserWhoAsks)
{
    const QString forAdmin = ParamValue(Set12, Demo::ModeOneParam(), Demo::AdminUser);
    const QString forReviewer = ParamValue(Set12, Demo::ModeOneParam(), Demo::ReviewerUser);

    EXPECT_NE(forAdmin, forReviewer);
    // The key is the user id written as text, "1" for the administrator and "3" for the reviewer.
    // value_or("?") turns a failed deciphering into a plain mismatch.
    EXPECT_EQ(ParamValueCipher::Decipher(forAdmin, "1").value_or("?"), "6222 0202 0011 2233");
    EXPECT_EQ(ParamValueCipher::Decipher(forReviewer, "3").value_or("?"), "6222 0202 0011 2233");
}

TEST_F(ParamTest, shouldKeepAModeTwoValueUnderTheKeySetting)
{
    const QString answered = ParamValue(Set12, Demo::ModeTwoParam());

    EXPECT_EQ(answered.size(), 24);   // Base64 of one block
    EXPECT_EQ(ParamValueCipher::Decipher(answered, KeyText()).value_or("?"), "ZJ-12-0001");
    // A wrong key may fail to decipher or may give other text; the comparison accepts both, as
    // long as the real value does not appear.
    EXPECT_NE(ParamValueCipher::Decipher(answered, "0123456789abcdef").value_or("?"), "ZJ-12-0001");
}

TEST_F(ParamTest, shouldEncipherTheDefaultOfAnEncipheredParameterThatIsMissing)
{
    const BusinessResult answer =
        Call(QStringLiteral("Get_Account_SysParam"),
             ParamRequest(Demo::SwitchedAccountSet, Demo::ModeTwoParam(), QStringLiteral("none")));

    ASSERT_EQ(answer.code, 0);
    // The reply is parsed because the cipher text has to be taken out and deciphered. The ASSERT
    // on Ok() must come before loaded.recordset is dereferenced.
    const RecordSetLoadResult loaded = ReadRecordSetXml(answer.data);
    ASSERT_TRUE(loaded.Ok());
    EXPECT_EQ(ParamValueCipher::Decipher(loaded.recordset->ValueAt(0, 1).ToString(), KeyText()).value_or("?"), "none");
}

TEST_F(ParamTest, shouldEncipherWhenTheServerSetsAListedParameter)
{
    // The name is given in lower case on purpose: the listing in the encryption table must still
    // be found, or the value would be stored as 10 plain characters instead of 24.
    ServerAdmin::SetParam(Server(), Set12, QStringLiteral("zjjk_zh"), QStringLiteral("ZJ-12-0002"), Demo::AdminUser);

    EXPECT_EQ(Plain(Set12, "ZJJK_ZH"), "ZJ-12-0002");
    EXPECT_EQ(StoredLength(Set12, "ZJJK_ZH"), 24);
}

TEST_F(ParamTest, shouldEncipherTheSwitchDateWhenTheTableListsIt)
{
    // The date parameter is listed before the switch, so the confirm step itself must encipher the
    // date it writes. The undo then has to read that enciphered date back to match it with the
    // request, and leaves the parameter empty.
    ServerAdmin::SetEncryptionMode(Server(), SwitchDateParam(), 2);
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Demo::SwitchDay)).code, 0);

    const BusinessResult confirmed = Call(QStringLiteral("LCCP_QRQH_ZX"), SwitchRequest(Set12, Demo::SwitchDay));

    ASSERT_EQ(confirmed.code, 0) << confirmed.message.toStdString();
    EXPECT_EQ(ParamValueCipher::Decipher(ParamValue(Set12, SwitchDateParam()), KeyText()).value_or("?"), "2019-12-01");
    EXPECT_EQ(Call(QStringLiteral("LCCP_CXQH_ZX"), SwitchRequest(Set12, Demo::SwitchDay)).code, 0);
    EXPECT_EQ(Plain(Set12, "LCCP_ZGXGFLHSQHRQ"), QString());
}

TEST_F(ParamTest, shouldReencipherStoredValuesWhenAParameterIsListedOrUnlisted)
{
    // The value is set while GZ_JD is still unlisted. Listing it must then convert the stored text
    // from 1 character to 24, and mode 0 must bring back the plain 4.
    ServerAdmin::SetParam(Server(), Set12, QStringLiteral("GZ_JD"), QStringLiteral("4"), Demo::AdminUser);

    ServerAdmin::SetEncryptionMode(Server(), QStringLiteral("GZ_JD"), 1);

    EXPECT_EQ(StoredLength(Set12, "GZ_JD"), 24);
    EXPECT_EQ(ParamValueCipher::Decipher(ParamValue(Set12, QStringLiteral("GZ_JD"), Demo::ReviewerUser), "3").value_or("?"),
              "4");
    ServerAdmin::SetEncryptionMode(Server(), QStringLiteral("GZ_JD"), 0);
    EXPECT_EQ(ParamValue(Set12, QStringLiteral("GZ_JD")), "4");
}

TEST_F(ParamTest, shouldRefuseToSetAModeTwoValueWhenTheKeyFileIsOpenToOthers)
{
    // One group-read bit is enough for the refusal. The digest is taken after this change and
    // compared after the refusal, which shows that the failed call wrote nothing.
    ASSERT_TRUE(QFile::setPermissions(KeyFilePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString before = DatabaseDigest(Location());

    try {
        ServerAdmin::SetParam(Server(), Set12, Demo::ModeTwoParam(), QStringLiteral("x"), Demo::AdminUser);
        ADD_FAILURE() << "no refusal";
    } catch (const Refusal& refusal) {
        EXPECT_EQ(refusal.Code(), ReplyCode::KeyUnavailable);
        EXPECT_TRUE(refusal.Message().contains(QStringLiteral("只允许文件所有者读写"))) << refusal.Message().toStdString();
        // The refusal may describe the key file but must not quote the key.
        EXPECT_FALSE(refusal.Message().contains(QString::fromLatin1(KeyText())));
    }
    EXPECT_EQ(DatabaseDigest(Location()), before);
    // A stored mode-2 value travels as it is stored: reading it needs no key.
    EXPECT_EQ(ParamValue(Set12, Demo::ModeTwoParam()).size(), 24);
}

TEST_F(ParamTest, shouldRefuseAValueThatGbkCannotWrite)
{
    // GBK has no code for this emoji. EXPECT_THROW accepts a Refusal and fails on another
    // exception type or on a normal return.
    EXPECT_THROW(ServerAdmin::SetParam(Server(), Set12, Demo::ModeOneParam(), QStringLiteral("😀"), 1), Refusal);
}

TEST_F(ParamTest, shouldRefuseToSetAParameterOfAnAccountSetThatDoesNotExist)
{
    EXPECT_THROW(ServerAdmin::SetParam(Server(), 77, QStringLiteral("GZ_JD"), QStringLiteral("4"), 1), Refusal);
}

} // namespace
} // namespace servertest
