// vqserver commands on the database, the business methods and the settings.
#include "AdminCommands_p.h"
#include "CommandLine.h"
#include "RecordTable.h"

#include "BusinessServer.h"
#include "OpenStorage.h"
#include "StorageLocation.h"
#include "DemoDatabase.h"
#include "ServerDates.h"
#include "ParamKeyCreation.h"
#include "ServerAdmin.h"

#include "RecordSetXml.h"

#include <QFile>

#include <grp.h>
#include <sys/stat.h>

namespace vqserver::Commands {

namespace {

// Prints code and message whether or not the method succeeded, and the record set only if the
// reply has one. Code 0 and positive codes exit with 0, a negative code with 2, so a script can
// tell a refusal by the method from a usage or database error, which exits with 1.
int PrintReply(const ServerReply& reply, bool xml, QTextStream& out)
{
    out << "code: " << reply.code << '\n';
    out << "message: " << reply.message << '\n';
    if (reply.records)
        out << (xml ? WriteRecordSetXml(*reply.records) + u'\n' : FormatRecordTable(*reply.records));
    return reply.code < 0 ? AdminExit::Refused : AdminExit::Ok;
}

std::optional<int64_t> AccountSetArgument(const QString& text, QTextStream& err)
{
    // Writes the message itself, so a caller only has to return the error status on nullopt.
    const std::optional<int64_t> id = ParseId(text);
    if (!id)
        err << "vqserver: the account set must be a positive whole number\n";
    return id;
}

// The key's mode as it is on disk: a key shared with the service's group is 0640 root:GROUP.
QString FileModeText(const QString& path)
{
    struct stat status {};
    // A failed stat changes only the text: the key file is merely being described, so the command
    // still succeeds.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("mode unknown");
    // The entry may be null when the group id has no name, and it lies in storage that a later
    // lookup can overwrite, so the name is copied out before returning.
    const struct group* owningGroup = ::getgrgid(status.st_gid);
    // Keeps the nine permission bits and writes them in octal, four digits wide: 0600 gives "mode
    // 0600". With 0640 the group bits are 040, not zero, so the group's name is added; with 0600
    // they are zero and it is left out.
    const QString mode = QStringLiteral("mode %1").arg(status.st_mode & 0777, 4, 8, QChar(u'0'));
    if ((status.st_mode & 0070) == 0 || !owningGroup)
        return mode;
    return QStringLiteral("%1, group %2").arg(mode, QString::fromLocal8Bit(owningGroup->gr_name));
}

} // namespace

int CreateDemo(const AdminInvocation& call)
{
    // A connection string is not repeated: it names the database, and nothing more is needed.
    const QString path = call.options.pgConnection ? QStringLiteral("(PostgreSQL)") : call.arguments[0];
    QTextStream& out = call.out;
    const Demo::SeedResult result = Demo::CreateDemoDatabase(DatabaseLocation(call));
    // A database that already holds account sets counts as success, so running the command twice
    // exits with 0 both times.
    if (!result.seeded) {
        out << "The database " << path << " already holds account sets; nothing was added.\n";
        return AdminExit::Ok;
    }
    // This summary is fixed text, not read back from the database, so it has to be changed
    // together with the demonstration data.
    out << "Demonstration database created: " << path << '\n'
        << "Users: 1 系统管理员 (grant 7), 2 张会计 (grant 1), 3 李复核 (grant 5), 4 王查询 (grant 0)\n"
        << "Account sets: 12 稳健增利一号基金 (switch on 2019-12-01), 13 成长精选二号基金 (refusals),\n"
        << "              14 专户理财三号资产管理计划 (switch of 2019-12-01 in force)\n"
        << "Database date fixed at 2019-12-01 09:30 (vqserver set-date DATABASE clock to undo).\n";
    // Names the source of the key in order: a file written just now, then a non-empty
    // VQ_PARAM_KEY, then the key file that was already there.
    if (!result.createdKeyFile.isEmpty())
        out << "A new parameter key was written to " << result.createdKeyFile << " (" << FileModeText(result.createdKeyFile)
            << ").\n";
    else if (!qgetenv("VQ_PARAM_KEY").isEmpty())
        out << "Mode-2 parameters were enciphered with the key of VQ_PARAM_KEY.\n";
    else
        out << "Mode-2 parameters were enciphered with the key of " << ParamKeyFilePath() << ".\n";
    return AdminExit::Ok;
}

int List(const AdminInvocation& call)
{
    // The number is checked before the storage is opened, so a mistyped one does not touch the
    // database.
    const std::optional<int64_t> accountSet = AccountSetArgument(call.arguments[1], call.err);
    if (!accountSet)
        return AdminExit::Error;
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    // The id is a parsed number, so it can go into the XML attribute without escaping.
    const QString request = QStringLiteral("<Params FundID=\"%1\" Verify=\"0\"/>").arg(*accountSet);
    return PrintReply(server.Call(QStringLiteral("Quorvantelix_list"), request, call.options.userId), call.options.xml,
                      call.out);
}

int Call(const AdminInvocation& call)
{
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    // Without a third argument the method gets a null string as its request.
    const QString request = call.arguments.size() > 2 ? call.arguments[2] : QString();
    return PrintReply(server.Call(call.arguments[1], request, call.options.userId), call.options.xml, call.out);
}

int Methods(const AdminInvocation& call)
{
    // Works without a database, and must: its row allows no arguments, so there is no argument 0
    // to open.
    call.out << BusinessServer::MethodNames().join(u'\n') << '\n';
    return AdminExit::Ok;
}

int SetParam(const AdminInvocation& call)
{
    const std::optional<int64_t> accountSet = AccountSetArgument(call.arguments[1], call.err);
    if (!accountSet)
        return AdminExit::Error;
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    // Nothing is returned to check. A failure leaves as an exception that RunAdminCommand reports,
    // so the message below appears only after the call has come back. That message names the
    // parameter but not its value.
    ServerAdmin::SetParam(server, *accountSet, call.arguments[2], call.arguments[3], call.options.userId);
    call.out << "Parameter " << call.arguments[2].toUpper() << " of account set " << *accountSet << " set.\n";
    return AdminExit::Ok;
}

int SetDate(const AdminInvocation& call)
{
    // Stays unset for "clock", and SetDatabaseDate then gets no date to fix; any other word must
    // parse before the database is opened.
    std::optional<double> date;
    if (call.arguments[1] != QStringLiteral("clock")) {
        date = OleDate::Parse(call.arguments[1]);
        if (!date) {
            call.err << "vqserver: the date must be yyyy-MM-dd or yyyy-MM-ddTHH:mm[:ss], or clock\n";
            return AdminExit::Error;
        }
    }
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    ServerAdmin::SetDatabaseDate(server, date);
    call.out << (date ? QStringLiteral("Database date fixed at %1.\n")
                            .arg(OleDate::ToDateTime(*date).toString(Qt::ISODate))
                      : QStringLiteral("Database date follows the clock.\n"));
    return AdminExit::Ok;
}

} // namespace vqserver::Commands
