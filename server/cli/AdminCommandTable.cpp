/*
 * Holds one row per vqserver command, tying its words to its argument limits, accepted options,
 * help and handler, and turns rows into text. The command-line parser searches the rows and checks
 * the typed words against the one it finds; the runner then calls that row's function pointer, and
 * the usage text prints the rows in table order. Handlers get their database from
 * DatabaseLocation, which relies on the parser's checks of the argument count. The rows are
 * constants with static lifetime, so a pointer to one stays valid for the whole run.
 */
#include "AdminCommandTable.h"

#include "StorageLocation.h"

#include "AdminCommands_p.h"

namespace vqserver {

namespace {

using namespace Commands;

constexpr unsigned User = OptionUser;

// The two limits count DATABASE but neither the group and command words nor the options: call
// takes 2 to 3, so DATABASE and METHOD are enough and REQUEST is the third. Argument text that
// begins with DATABASE is also what lets a command accept --pg. The history row carries
// OptionUserLogin, a bit no option word sets, so that its --user may be a login as well as a
// number.
constexpr AdminCommand Table[] = {
    {"", "create-demo", "DATABASE", 1, 1, 0, "create the database and fill it with the demonstration data", CreateDemo},
    {"", "list", "DATABASE ACCOUNT_SET", 2, 2, User | OptionXml, "list the switch records of an account set", List},
    {"", "call", "DATABASE METHOD [REQUEST]", 2, 3, User | OptionXml,
     "run a business method; print its code, message and record set", Call},
    {"", "methods", "", 0, 0, 0, "list the business methods", Methods},
    {"", "set-param", "DATABASE ACCOUNT_SET NAME VALUE", 4, 4, User,
     "set an account parameter (enciphered where the encryption table lists it)", SetParam},
    {"", "set-date", "DATABASE DATE|clock", 2, 2, 0, "fix the database date (yyyy-MM-dd[THH:mm[:ss]]) or follow the clock",
     SetDate},
    {"", "history", "DATABASE [ACCOUNT_SET] [--from DATE] [--to DATE] [--user LOGIN] [--format table|tsv]", 1, 2,
     OptionFrom | OptionTo | User | OptionUserLogin | OptionFormat | OptionHead | OptionSinceHead,
     "print the audit trail of the switch steps, check its replay and its chains, one per account set (--head: "
     "print each chain's head, SET ID:HEX; --since-head FILE|LINES: check the heads kept earlier)",
     History},
    {"account-set", "list", "DATABASE", 1, 1, 0, "list the account sets", AccountSetList},
    {"account-set", "add", "DATABASE ID NAME fund|management", 4, 4, 0, "add an account set", AccountSetAdd},
    {"account-set", "change", "DATABASE ID [--name NAME] [--kind fund|management]", 2, 2, OptionName | OptionKind,
     "rename an account set or change its kind", AccountSetChange},
    {"user", "list", "DATABASE", 1, 1, 0,
     "list the users with their logins, roles, failed logins in a row and open sessions", UserList},
    {"user", "add", "DATABASE ID NAME [--login LOGIN [--admin]]", 3, 3, OptionLogin | OptionAdmin | OptionHashCost,
     "add a user; with --login, who logs in as LOGIN with a password read from the terminal or standard input",
     UserAdd},
    {"user", "change", "DATABASE ID --name NAME", 2, 2, OptionName, "rename a user", UserChange},
    {"user", "passwd", "DATABASE LOGIN [ID]", 2, 3, OptionHashCost,
     "set LOGIN's password (ending its sessions); a new LOGIN is given to the existing user ID", UserPasswd},
    {"user", "grant", "DATABASE LOGIN admin|user", 3, 3, 0, "give LOGIN the admin role of the network service, or take it",
     UserGrantRole},
    {"user", "revoke-sessions", "DATABASE LOGIN", 2, 2, 0, "end every session of LOGIN", UserRevokeSessions},
    {"user", "sessions", "DATABASE [LOGIN]", 1, 2, 0, "list the open sessions (of LOGIN), newest first", UserSessions},
#ifdef VQSERVER_NETWORK
    {"session", "revoke", "SERVER LOGIN --as ADMIN --ca FILE", 2, 2, OptionAs | OptionCa,
     "end every session of LOGIN through the vqserverd at SERVER (HOST:PORT, several by commas), logged in as ADMIN",
     SessionRevoke},
#endif
    {"grant", "list", "DATABASE [ACCOUNT_SET]", 1, 2, 0, "list who may see and do what on the account sets", GrantList},
    {"grant", "set", "DATABASE USER ACCOUNT_SET BITS|none", 4, 4, 0,
     "set a user's grant bits (1 day complete, 2 confirm, 4 undo; 0 sees only; none takes the grant away)", GrantSet},
    {"encryption", "list", "DATABASE", 1, 1, 0, "list the parameters kept enciphered and their modes", EncryptionList},
    {"encryption", "add", "DATABASE NAME 1|2", 3, 3, 0,
     "keep a parameter enciphered (1 keyed by user id, 2 by the key setting); stored values are enciphered",
     EncryptionAdd},
    {"encryption", "change", "DATABASE NAME 0|1|2", 3, 3, 0,
     "change a listed parameter's mode (0 keeps it plain again); stored values follow", EncryptionChange},
};

} // namespace

// The connection is tested first because under --pg the connection string also stands at argument
// 0, where it would otherwise be taken for a file path. Argument 0 is read without a check, so the
// row of a command that calls this must demand at least one argument.
StorageLocation DatabaseLocation(const AdminInvocation& call)
{
    return call.options.pgConnection ? StorageLocation::Postgres(*call.options.pgConnection)
                                     : StorageLocation::SqliteFile(call.arguments[0]);
}

std::span<const AdminCommand> AdminCommands()
{
    return Table;
}

QString AdminCommandWords(const AdminCommand& command)
{
    // A row without a group starts with the terminating zero, so the test fails and the name
    // stands alone, with no leading space.
    return *command.group ? QStringLiteral("%1 %2").arg(QLatin1String(command.group), QLatin1String(command.name))
                          : QString::fromLatin1(command.name);
}

QString AdminCommandHelpLine(const AdminCommand& command)
{
    constexpr int HelpColumn = 44;
    QString words = QStringLiteral("  ") + AdminCommandWords(command);
    // A command without arguments, such as methods, gets no trailing space either.
    if (*command.arguments)
        words += u' ' + QString::fromLatin1(command.arguments);
    const QString help = QString::fromUtf8(command.help);
    // At least two spaces must separate the words from the help, so up to 42 characters stay on
    // one line: "  create-demo DATABASE" has 22 and is padded to 44. From 43 on the help goes to a
    // second line, indented by 44 spaces so that it starts in the same column.
    if (words.size() + 2 > HelpColumn)
        return words + u'\n' + QString(HelpColumn, u' ') + help + u'\n';
    return words.leftJustified(HelpColumn) + help + u'\n';
}

} // namespace vqserver
