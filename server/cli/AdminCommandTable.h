#pragma once
// The commands of vqserver as one table: each row names its group and command, the arguments
// it takes, the options it accepts, one line of help, and the function that runs it. A new
// command is a new row.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdint>
#include <optional>
#include <span>

namespace vqserver {

namespace AdminExit {
constexpr int Ok = 0;
constexpr int Error = 1;     // a usage error, a refused change or a database failure
constexpr int Refused = 2;   // a business method answered a negative code
} // namespace AdminExit

// The options of a command line; each command says which it accepts.
enum AdminOption : unsigned {
    OptionUser = 1u << 0,
    OptionXml = 1u << 1,
    OptionName = 1u << 2,
    OptionKind = 1u << 3,
    OptionLogin = 1u << 4,      // --login LOGIN: the login name a new user gets
    OptionAdmin = 1u << 5,      // --admin: that login has the admin role
    OptionHashCost = 1u << 6,   // --hash-cost interactive|moderate|min: the password's Argon2id cost
    OptionAs = 1u << 7,         // --as LOGIN: the administrator who logs in to a running vqserverd
    OptionCa = 1u << 8,         // --ca FILE: the authority of that vqserverd's certificate
    OptionFrom = 1u << 9,       // --from DATE, --to DATE: rows of those days only
    OptionTo = 1u << 10,
    OptionFormat = 1u << 11,    // --format table|tsv
    OptionHead = 1u << 12,      // --head: print the heads of the trail's chains only
    OptionSinceHead = 1u << 13, // --since-head FILE|LINES: check the chain heads kept earlier
    OptionUserLogin = 1u << 14, // no word of its own: --user names a login (or a user id) to filter by
};

struct AdminOptions {
    // Set: the DATABASE argument is this PostgreSQL connection string (--pg), not a file.
    std::optional<QString> pgConnection;
    int64_t userId = 1;
    std::optional<QString> userText;   // --user as written
    bool xml = false;
    std::optional<QString> name;
    std::optional<QString> kind;
    std::optional<QString> login;
    bool admin = false;
    std::optional<QString> hashCost;
    std::optional<QString> as;
    std::optional<QString> caFile;
    std::optional<QDate> from;
    std::optional<QDate> to;
    bool tsv = false;
    bool head = false;
    std::optional<QString> sinceHead;   // a file of chain heads, or the lines, as --head prints them
};

// What a command's function is given: its arguments (after the group and command words),
// the options, and where to write.
struct AdminInvocation {
    const QStringList& arguments;
    const AdminOptions& options;
    QTextStream& out;
    QTextStream& err;
};

struct AdminCommand {
    const char* group;       // "" for a command without a group
    const char* name;
    const char* arguments;   // as the help shows them, for instance "DATABASE ID NAME"
    int minimumArguments;
    int maximumArguments;
    unsigned options;        // AdminOption bits
    const char* help;
    int (*run)(const AdminInvocation&);
};

std::span<const AdminCommand> AdminCommands();

struct StorageLocation;
// The database a command names in its first argument: the file, or the --pg connection.
StorageLocation DatabaseLocation(const AdminInvocation& call);

// "  group name ARGUMENTS    help\n" (two lines when the words are long).
QString AdminCommandHelpLine(const AdminCommand& command);
// "group name", or "name" without a group.
QString AdminCommandWords(const AdminCommand& command);

} // namespace vqserver
