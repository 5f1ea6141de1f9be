#include "AdminCommands.h"

#include "BusinessServer.h"
#include "DemoDatabase.h"
#include "OleDate.h"
#include "ParamKeyCreation.h"
#include "RecordTable.h"
#include "ReplyCodes.h"
#include "ServerAdmin.h"

#include "RecordSetXml.h"

#include <cstdio>
#include <exception>
#include <limits>
#include <optional>

#include <unistd.h>

namespace vqserver {

namespace {

constexpr int ExitOk = 0;
constexpr int ExitError = 1;
constexpr int ExitRefused = 2;

const char* const Usage = R"(usage: vqserver COMMAND DATABASE [ARGUMENTS] [--user ID]

  create-demo DATABASE                    create the database and seed the demonstration data
  list DATABASE ACCOUNT_SET               list the switch records of an account set
  set-param DATABASE ACCOUNT_SET NAME VALUE
                                          set an account parameter (enciphered where the
                                          encryption table lists it)
  call DATABASE METHOD [REQUEST] [--xml]  run a business method and print its code, message
                                          and record set (--xml: the record set as XML)
  set-date DATABASE DATE|clock            fix the database date (yyyy-MM-dd[THH:mm[:ss]])
                                          or go back to the clock
  methods                                 list the business methods

  --user ID   the user the command acts as (default 1)

The mode-2 parameter key is read from VQ_PARAM_KEY, else the file named by
VQ_PARAM_KEY_FILE, else $XDG_CONFIG_HOME/vqQuorvantelix/param.key.
)";

// The command line after the options were taken out of it.
struct CommandLine {
    QStringList words;
    int64_t userId = 1;
    bool xml = false;
    QString error;
};

std::optional<int64_t> ParseId(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < 1 || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return value;
}

CommandLine Parse(const QStringList& arguments)
{
    CommandLine line;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        if (word == QStringLiteral("--user")) {
            const std::optional<int64_t> id = i + 1 < arguments.size() ? ParseId(arguments[i + 1]) : std::nullopt;
            if (!id) {
                line.error = QStringLiteral("--user needs a user id");
                return line;
            }
            line.userId = *id;
            ++i;
        } else if (word == QStringLiteral("--xml")) {
            line.xml = true;
        } else if (word.startsWith(QStringLiteral("--"))) {
            line.error = QStringLiteral("unknown option %1").arg(word);
            return line;
        } else {
            line.words.append(word);
        }
    }
    return line;
}

int PrintReply(const ServerReply& reply, bool xml, QTextStream& out)
{
    out << "code: " << reply.code << '\n';
    out << "message: " << reply.message << '\n';
    if (reply.records)
        out << (xml ? WriteRecordSetXml(*reply.records) + u'\n' : FormatRecordTable(*reply.records));
    return reply.code < 0 ? ExitRefused : ExitOk;
}

int CreateDemo(const QString& path, QTextStream& out)
{
    const Demo::SeedResult result = Demo::CreateDemoDatabase(path);
    if (!result.seeded) {
        out << "The database " << path << " already holds account sets; nothing was seeded.\n";
        return ExitOk;
    }
    out << "Demonstration database created: " << path << '\n'
        << "Users: 1 系统管理员 (grant 7), 2 张会计 (grant 1), 3 李复核 (grant 5), 4 王查询 (grant 0)\n"
        << "Account sets: 12 稳健增利一号基金 (switch on 2019-12-01), 13 成长精选二号基金 (refusals),\n"
        << "              14 专户理财三号资产管理计划 (switch of 2019-12-01 in force)\n"
        << "Database date fixed at 2019-12-01 09:30 (vqserver set-date DATABASE clock to undo).\n";
    if (!result.createdKeyFile.isEmpty())
        out << "A new parameter key was written to " << result.createdKeyFile << " (mode 0600).\n";
    else if (!qgetenv("VQ_PARAM_KEY").isEmpty())
        out << "Mode-2 parameters were enciphered with the key of VQ_PARAM_KEY.\n";
    else
        out << "Mode-2 parameters were enciphered with the key of " << ParamKeyFilePath() << ".\n";
    return ExitOk;
}

int Call(const CommandLine& line, QTextStream& out)
{
    BusinessServer server(line.words[1]);
    const QString request = line.words.size() > 3 ? line.words[3] : QString();
    return PrintReply(server.Call(line.words[2], request, line.userId), line.xml, out);
}

int List(const CommandLine& line, QTextStream& out, QTextStream& err)
{
    const std::optional<int64_t> accountSet = ParseId(line.words[2]);
    if (!accountSet) {
        err << "vqserver: the account set must be a positive whole number\n";
        return ExitError;
    }
    BusinessServer server(line.words[1]);
    const QString request = QStringLiteral("<Params FundID=\"%1\" Verify=\"0\"/>").arg(*accountSet);
    return PrintReply(server.Call(QStringLiteral("Quorvantelix_list"), request, line.userId), line.xml, out);
}

int SetParam(const CommandLine& line, QTextStream& out, QTextStream& err)
{
    const std::optional<int64_t> accountSet = ParseId(line.words[2]);
    if (!accountSet) {
        err << "vqserver: the account set must be a positive whole number\n";
        return ExitError;
    }
    BusinessServer server(line.words[1]);
    ServerAdmin::SetParam(server, *accountSet, line.words[3], line.words[4], line.userId);
    out << "Parameter " << line.words[3].toUpper() << " of account set " << *accountSet << " set.\n";
    return ExitOk;
}

int SetDate(const CommandLine& line, QTextStream& out, QTextStream& err)
{
    std::optional<double> date;
    if (line.words[2] != QStringLiteral("clock")) {
        date = OleDate::Parse(line.words[2]);
        if (!date) {
            err << "vqserver: the date must be yyyy-MM-dd or yyyy-MM-ddTHH:mm[:ss], or clock\n";
            return ExitError;
        }
    }
    BusinessServer server(line.words[1]);
    ServerAdmin::SetDatabaseDate(server, date);
    out << (date ? QStringLiteral("Database date fixed at %1.\n").arg(OleDate::ToDateTime(*date).toString(Qt::ISODate))
                 : QStringLiteral("Database date follows the clock.\n"));
    return ExitOk;
}

// The number of words each command takes (command included): minimum and maximum.
struct Arity {
    const char* command;
    int minimum;
    int maximum;
};
constexpr Arity Arities[] = {{"create-demo", 2, 2}, {"list", 3, 3}, {"set-param", 5, 5},
                             {"call", 3, 4},        {"set-date", 3, 3}, {"methods", 1, 1}};

bool ArityFits(const QStringList& words)
{
    for (const Arity& arity : Arities)
        if (words[0] == QLatin1String(arity.command))
            return words.size() >= arity.minimum && words.size() <= arity.maximum;
    return false;
}

int Dispatch(const CommandLine& line, QTextStream& out, QTextStream& err)
{
    const QString& command = line.words[0];
    if (command == QStringLiteral("methods")) {
        out << BusinessServer::MethodNames().join(u'\n') << '\n';
        return ExitOk;
    }
    if (command == QStringLiteral("create-demo"))
        return CreateDemo(line.words[1], out);
    if (command == QStringLiteral("list"))
        return List(line, out, err);
    if (command == QStringLiteral("set-param"))
        return SetParam(line, out, err);
    if (command == QStringLiteral("call"))
        return Call(line, out);
    return SetDate(line, out, err);
}

} // namespace

int RunAdminCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const CommandLine line = Parse(arguments);
    if (!line.error.isEmpty()) {
        err << "vqserver: " << line.error << '\n' << Usage;
        return ExitError;
    }
    if (line.words.isEmpty() || line.words[0] == QStringLiteral("help") || line.words[0] == QStringLiteral("--help")) {
        out << Usage;
        return line.words.isEmpty() ? ExitError : ExitOk;
    }
    if (!ArityFits(line.words)) {
        err << "vqserver: wrong command or arguments\n" << Usage;
        return ExitError;
    }
    try {
        return Dispatch(line, out, err);
    } catch (const Refusal& refusal) {
        err << "vqserver: " << refusal.Message() << '\n';
    } catch (const std::exception& error) {
        err << "vqserver: " << QString::fromUtf8(error.what()) << '\n';
    }
    return ExitError;
}

} // namespace vqserver
