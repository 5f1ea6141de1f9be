#pragma once
// vqserver's commands run in process on the demonstration database, their output kept.
#include "ServerTestSupport.h"

#include "AdminCommands.h"

#include <QTextStream>

namespace servertest {

struct CommandOutput {
    int status = 0;
    QString out;
    QString err;
};

class AdminCommandTest : public DemoServerTest {
protected:
    // Runs `vqserver WORDS...`, with the database (a path, or --pg CONNECTION) put in where a
    // word is "DB".
    CommandOutput Run(const QStringList& given)
    {
        QStringList words;
        for (const QString& word : given)
            words += word == QStringLiteral("DB") ? DatabaseArguments() : QStringList{word};
        CommandOutput result;
        QTextStream out(&result.out);
        QTextStream err(&result.err);
        result.status = vqserver::RunAdminCommand(words, out, err);
        out.flush();
        err.flush();
        return result;
    }
    QString Listed(const QStringList& words)
    {
        const CommandOutput result = Run(words);
        EXPECT_EQ(result.status, 0) << result.err.toStdString();
        return result.out;
    }
};

} // namespace servertest
