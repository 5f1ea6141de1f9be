#pragma once
// Shared by the parameter tests: a scripted server answering "Get_Account_SysParam" and
// "Get_SysParam_Encrypt", scripted message boxes, a private key setting, and a fresh table of
// encrypted parameters for every test.
#include "FileModeTestSupport.h"
#include "ScopedEnvironment.h"
#include "ScriptedServerConnection.h"
#include "ScriptedMessageBoxes.h"
#include "RecordSetXml.h"
#include "RecordsetBuilder.h"
#include "vqPubUtils.h"
#include "vqPubUtils_p.h"
#include "ParamValueCipher.h"
#include "vqPwd.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

#include <sys/stat.h>

// Lets test failures show texts readably.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline const QString ParamMethodName = QStringLiteral("Get_Account_SysParam");
inline const QString TableMethodName = QStringLiteral("Get_SysParam_Encrypt");

// The key setting of the tests; the user id that keys mode 1.
inline const QByteArray TestKeySetting = QByteArrayLiteral("K3y-Setting_0016");
inline constexpr int TestUserId = 4711;

inline BusinessResult AnswerOf(const Recordset& records, int code = 0)
{
    return {code, WriteRecordSetXmlBytes(records), QString()};
}

// A parameter answer of one record whose one field holds VALUE.
inline BusinessResult ParamAnswer(const Variant& value)
{
    RecordsetBuilder builder;
    builder.AddField(QStringLiteral("VC_CSZ"), adVarWChar, 0, 0, 255);
    builder.AppendRow({value});
    return AnswerOf(*builder.Finish());
}

// A parameter answer without records.
inline BusinessResult NoRecordAnswer()
{
    RecordsetBuilder builder;
    builder.AddField(QStringLiteral("VC_CSZ"), adVarWChar, 0, 0, 255);
    return AnswerOf(*builder.Finish());
}

// An encryption-table answer: one record per (code, mode), the modes as texts.
inline BusinessResult TableAnswer(const std::vector<std::pair<QString, QString>>& entries)
{
    RecordsetBuilder builder;
    builder.AddField(QStringLiteral("VC_CSDM"), adVarWChar, 0, 0, 64);
    builder.AddField(QStringLiteral("L_JMFS"), adVarWChar, 0, 0, 16);
    for (const auto& [code, mode] : entries)
        builder.AppendRow({Variant(code), Variant(mode)});
    return AnswerOf(*builder.Finish());
}

inline BusinessResult Failure(int code, const QString& message)
{
    return {code, QByteArray(), message};
}

// The scripted server, the boxes and the key setting of one test. The table of encrypted
// parameters starts unloaded and is forgotten again afterwards.
class ParamsTest : public ::testing::Test {
protected:
    ParamsTest()
    {
        ResetEncryptedParamsForTests();
        server.userId = TestUserId;
        server.onCall = [this](const QString& method, const QString&) {
            return method == TableMethodName ? tableAnswer : paramAnswer;
        };
    }
    ~ParamsTest() override { ResetEncryptedParamsForTests(); }

    // The value enciphered as the server stores it under mode 1 (the user's id) or 2 (the
    // key setting).
    static QString UserKeyCipher(const QString& plain) { return Enciphered(plain, QByteArray::number(TestUserId)); }
    static QString SettingKeyCipher(const QString& plain) { return Enciphered(plain, TestKeySetting); }
    static QString Enciphered(const QString& plain, const QByteArray& key)
    {
        const std::optional<QString> cipher = ParamValueCipher::Encipher(plain, key);
        EXPECT_TRUE(cipher.has_value());
        return cipher.value_or(QString());
    }

    int RequestsOf(const QString& method) const
    {
        int count = 0;
        for (const auto& call : server.calls)
            count += call.first == method ? 1 : 0;
        return count;
    }
    int TableRequests() const { return RequestsOf(TableMethodName); }
    QStringList ParamRequests() const
    {
        QStringList requests;
        for (const auto& call : server.calls)
            if (call.first == ParamMethodName)
                requests << call.second;
        return requests;
    }
    // Every box shown so far, one "caption|text|0xflags" line each.
    QStringList Boxes() const
    {
        QStringList shown;
        for (const MessageBoxCall& call : boxes.Calls())
            shown << call.ToString();
        return shown;
    }
    QString WriteKeyFile(const QByteArray& content, mode_t mode)
    {
        return WriteFileWithMode(configHome.filePath(QStringLiteral("param.key")), content, mode);
    }

    ScriptedServerConnection server;
    ScriptedMessageBoxes boxes;
    TScopedMessageBoxService boxService{&boxes};
    BusinessResult paramAnswer = ParamAnswer(QString());
    BusinessResult tableAnswer = TableAnswer({});

    QTemporaryDir configHome;
    QByteArray configHomePath = QFile::encodeName(configHome.path());
    ScopedEnvironment configHomeVariable{"XDG_CONFIG_HOME", &configHomePath};
    ScopedEnvironment keyVariable{"VQ_PARAM_KEY", &TestKeySetting};
    ScopedEnvironment keyFileVariable{"VQ_PARAM_KEY_FILE", nullptr};
};
