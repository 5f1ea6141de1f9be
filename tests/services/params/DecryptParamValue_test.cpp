// Deciphering one parameter value by its mode, and the mode-2 key setting when it cannot be
// used.
#include "ParamsTestSupport.h"

namespace {

// Checks how a value is deciphered, first by calling DecryptParamValue with a mode byte, then by
// reading LCCP_MM through AccountSysParam. In those reads paramAnswer supplies the value and
// tableAnswer lists the parameter's mode, so key lookup, deciphering and message box are tested
// together. Where the key cannot be used or does not fit, the parameter is read twice: both reads
// must give the cipher text, and only one box may appear.
const QString PlainValue = QStringLiteral("理财产品 2019-12-01");

struct DecipherCase {
    const char* name;
    quint8 mode;
    QByteArray cipherKey;    // empty: the text is no cipher text
    bool expectedAnswer;
    // Separate from expectedAnswer because the two can differ: mode 0 answers true and still gives
    // the text back, while mode 1 on text that is no cipher text answers false.
    bool deciphered;         // false: the value is the text
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type; otherwise a failure prints the raw bytes of the case.
void PrintTo(const DecipherCase& c, std::ostream* out)
{
    *out << c.name;
}

// WithParamInterface and not TestWithParam, which would add a second ::testing::Test base beside
// the one ParamsTest brings.
class DecipherByMode : public ParamsTest, public ::testing::WithParamInterface<DecipherCase> {};

TEST_P(DecipherByMode, shouldDecipherOnlyModesOneAndTwo)
{
    const DecipherCase& c = GetParam();
    // "not base64 !" has nine characters of the Base64 alphabet, enough for six bytes and so short
    // of a 16-byte block.
    const QString text = c.cipherKey.isEmpty() ? QStringLiteral("not base64 !") : Enciphered(PlainValue, c.cipherKey);
    // Neither expected result, so a call that does not write its output fails the second check.
    QString value = QStringLiteral("stale");

    EXPECT_EQ(DecryptParamValue(text, c.mode, value), c.expectedAnswer);
    EXPECT_EQ(value, c.deciphered ? PlainValue : text);
}

// Modes 0, 3 and 255 get real cipher text, so a text that comes back unchanged with true means it
// was not deciphered at all.
INSTANTIATE_TEST_SUITE_P(
    Table, DecipherByMode,
    ::testing::Values(
        DecipherCase{"Mode1WithTheUserId", 1, QByteArray::number(TestUserId), true, true},
        DecipherCase{"Mode2WithTheKeySetting", 2, TestKeySetting, true, true},
        DecipherCase{"Mode0GivesTheText", 0, TestKeySetting, true, false},
        DecipherCase{"Mode3GivesTheText", 3, QByteArray::number(TestUserId), true, false},
        DecipherCase{"Mode255GivesTheText", 255, TestKeySetting, true, false},
        DecipherCase{"Mode1OnNoCipherText", 1, QByteArray(), false, false},
        DecipherCase{"Mode2OnNoCipherText", 2, QByteArray(), false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParamsTest, shouldDecipherInPlace)
{
    QString value = SettingKeyCipher(PlainValue);
    // Input and output are one variable, so the text must be used up before the value is written.
    EXPECT_TRUE(DecryptParamValue(value, 2, value));
    EXPECT_EQ(value, PlainValue);
}

TEST_F(ParamsTest, shouldReadTheKeySettingFromAnOwnerOnlyKeyFile)
{
    // With no key in the variable, the key file has to supply it.
    keyVariable.Set(nullptr);
    // The line break that ends the file must not spoil the key.
    const QByteArray keyFile = QFile::encodeName(WriteKeyFile(TestKeySetting + '\n', 0600));
    keyFileVariable.Set(&keyFile);
    paramAnswer = ParamAnswer(SettingKeyCipher(PlainValue));
    tableAnswer = TableAnswer({{QStringLiteral("LCCP_MM"), QStringLiteral("2")}});

    EXPECT_EQ(AccountSysParam(12, QStringLiteral("LCCP_MM"), QString()), PlainValue);
    EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join(u'\n').toStdString();
}

TEST_F(ParamsTest, shouldLeaveAValueOfAnotherKeyAndSayOnceThatTheKeyDoesNotMatch)
{
    // Given a value the server enciphered under a key other than this installation's (one
    // under which this value deciphers to bytes that are no text).
    const QString cipher = Enciphered(PlainValue, "other-install-16");
    paramAnswer = ParamAnswer(cipher);
    tableAnswer = TableAnswer({{QStringLiteral("LCCP_MM"), QStringLiteral("2")}});

    EXPECT_EQ(AccountSysParam(12, QStringLiteral("LCCP_MM"), QString()), cipher);
    EXPECT_EQ(AccountSysParam(12, QStringLiteral("LCCP_MM"), QString()), cipher);

    ASSERT_EQ(boxes.Count(), 1) << "once, not at every read";
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("获取参数"));
    EXPECT_EQ(boxes.Last().Flags, 0x30);
    EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("密钥不一致"))) << boxes.Last().Text.toStdString();
}

TEST_F(ParamsTest, shouldSayNothingOfTheKeyForAValueThatWasNeverEnciphered)
{
    // Only the eight digits count as Base64, which makes six bytes and no whole block. That is no
    // cipher text, a different outcome from a key that does not fit, so no box is due.
    paramAnswer = ParamAnswer(QStringLiteral("2019-12-01"));
    tableAnswer = TableAnswer({{QStringLiteral("LCCP_MM"), QStringLiteral("2")}});

    EXPECT_EQ(AccountSysParam(12, QStringLiteral("LCCP_MM"), QString()), QStringLiteral("2019-12-01"));
    EXPECT_EQ(boxes.Count(), 0);
}

enum class Setting { KeyFileOpenToOthers, NoKeyFile, EmptyKeyFile, EmptyVariableNoFile };

struct UnusableKeyCase {
    const char* name;
    Setting setting;
    const char* reasonPart;   // a part of the box's text
};

void PrintTo(const UnusableKeyCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnusableKeySetting : public ParamsTest, public ::testing::WithParamInterface<UnusableKeyCase> {
protected:
    void Arrange(Setting setting)
    {
        // Static, so that the pointer handed to Set outlives this call.
        static const QByteArray empty;
        // An empty variable counts like an unset one: both cases without a file expect the same
        // reason in the box.
        keyVariable.Set(setting == Setting::EmptyVariableNoFile ? &empty : nullptr);
        // The file holds the right key, so mode 0644, readable by others, is the only ground for
        // refusing it.
        if (setting == Setting::KeyFileOpenToOthers)
            UseKeyFile(WriteKeyFile(TestKeySetting, 0644));
        else if (setting == Setting::EmptyKeyFile)
            UseKeyFile(WriteKeyFile(QByteArray(), 0600));
    }
    void UseKeyFile(const QString& path)
    {
        keyFile = QFile::encodeName(path);
        keyFileVariable.Set(&keyFile);
    }
    // A member, so that the bytes behind the pointer given to keyFileVariable last as long as the
    // test.
    QByteArray keyFile;
};

TEST_P(UnusableKeySetting, shouldLeaveTheValueAndSayWhyOnce)
{
    const UnusableKeyCase& c = GetParam();
    Arrange(c.setting);
    const QString cipher = SettingKeyCipher(PlainValue);
    paramAnswer = ParamAnswer(cipher);
    tableAnswer = TableAnswer({{QStringLiteral("LCCP_MM"), QStringLiteral("2")}});

    EXPECT_EQ(AccountSysParam(12, QStringLiteral("LCCP_MM"), QString()), cipher);
    EXPECT_EQ(AccountSysParam(12, QStringLiteral("LCCP_MM"), QString()), cipher);

    // ASSERT ends the test when no box came, since the lines below look into the last one.
    ASSERT_EQ(boxes.Count(), 1) << "once, not at every read";
    const MessageBoxCall& box = boxes.Last();
    EXPECT_EQ(box.Caption, QStringLiteral("获取参数"));
    EXPECT_EQ(box.Flags, 0x30);
    EXPECT_TRUE(box.Text.contains(QString::fromUtf8(c.reasonPart))) << box.Text.toStdString();
    EXPECT_FALSE(box.Text.contains(QString::fromLatin1(TestKeySetting))) << "the key is never shown";
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnusableKeySetting,
    ::testing::Values(UnusableKeyCase{"KeyFileOpenToOthers", Setting::KeyFileOpenToOthers, "chmod 600"},
                      UnusableKeyCase{"NoKeyFile", Setting::NoKeyFile, "不存在"},
                      UnusableKeyCase{"EmptyKeyFile", Setting::EmptyKeyFile, "为空"},
                      UnusableKeyCase{"EmptyVariableNoFile", Setting::EmptyVariableNoFile, "不存在"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParamsTest, shouldNotReportTheKeySettingForModeOne)
{
    // Mode 1 takes the user id as its key, so a missing key setting must neither stop the read nor
    // raise a box.
    keyVariable.Set(nullptr);
    paramAnswer = ParamAnswer(UserKeyCipher(PlainValue));
    tableAnswer = TableAnswer({{QStringLiteral("LCCP_MM"), QStringLiteral("1")}});

    EXPECT_EQ(AccountSysParam(12, QStringLiteral("LCCP_MM"), QString()), PlainValue);
    EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join(u'\n').toStdString();
}

}  // namespace
