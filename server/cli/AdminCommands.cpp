/*
 * Runs one vqserver command line from words to exit status and builds the help text. The words are
 * parsed first; help or a parsing error ends the run there, otherwise the handler in the matched
 * table row is called with the arguments, the options and both streams. Handlers report failure
 * either by their return value or by an exception, which is turned here into one message and the
 * error status.
 */
#include "AdminCommands.h"

#include "AdminCommandTable.h"
#include "CommandLine.h"
#include "ParamKeyCreation.h"

#include "ReplyCodes.h"

#include <exception>

namespace vqserver {

namespace {

const char* const Preamble = R"(usage: vqserver COMMAND [ARGUMENTS] [OPTIONS]
       vqserver --pg CONNECTION COMMAND [ARGUMENTS WITHOUT DATABASE] [OPTIONS]

vqserver is the database owner's tool: it works on the database file directly, with the
rights of whoever runs it, and checks no login. Keep the file where only its owner may write.
Only session revoke works otherwise: through a running vqserverd, logged in as an admin.
--user ID names the user a business method runs as and whose name a change carries; it is
not a login.

)";

const char* const Closing = R"(
Options:
  --user ID      the user a method runs as, or whom a change is recorded for (default 1)
  --xml          print a record set as XML
  --name NAME    the new name (account-set change, user change)
  --kind KIND    fund or management (account-set change)
  --login LOGIN  the login name a new user gets (user add); its password (8 characters at
                 least) is read from the terminal without echo, or as one line of standard
                 input, never from here; a login that belongs to another user is refused
  --admin        that login has the admin role of the network service (user add)
  --hash-cost C  interactive (default) or moderate: the Argon2id cost of the password
  --as ADMIN     the login, with the admin role, that session revoke logs in as; its
                 password is read as --login's is
  --ca FILE      the certificate of the authority that signed the vqserverd's certificate
  --pg CONNECTION
                 work on a PostgreSQL database instead of a file: a libpq connection
                 string or URI ("host=db.example dbname=vq user=vq_server") stands in the
                 place of DATABASE; the password comes from PGPASSFILE, ~/.pgpass or
                 PGPASSWORD and is refused in the connection string
  --             ends the options: every later word is an argument

)";

} // namespace

QString AdminUsage()
{
    // The command lines come from the table, so a new row shows up here by itself, while the
    // options are described by hand in the closing text and need their own edit. The arg call
    // binds to the last literal only, so a percent sign in the other texts is left alone.
    QString text = QString::fromUtf8(Preamble);
    for (const AdminCommand& command : AdminCommands())
        text += AdminCommandHelpLine(command);
    return text + QString::fromUtf8(Closing)
        + QStringLiteral("The mode-2 parameter key is read from VQ_PARAM_KEY, else the file named by\n"
                         "VQ_PARAM_KEY_FILE, else the installation's key %1\n"
                         "(0600, or 0640 root:vqserverd; the one vqserverd uses).\n")
              .arg(ServerParamKeyFile());
}

int RunAdminCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const ParsedCommandLine line = ParseCommandLine(arguments);
    // Help is tested before the error because a line can hold both: "--help --bogus" prints the
    // usage and exits with 0, while "--bogus --help" stops at the unknown word and exits with 1.
    if (line.wantsHelp) {
        out << AdminUsage();
        return AdminExit::Ok;
    }
    if (!line.error.isEmpty()) {
        err << "vqserver: " << line.error << "\n\n" << AdminUsage();
        return AdminExit::Error;
    }
    try {
        // The command pointer is set here, since the parser leaves it null only together with help
        // or an error. The invocation holds references, so the parsed line must outlive the call,
        // as this local does.
        return line.command->run(AdminInvocation{line.arguments, line.options, out, err});
    } catch (const Refusal& refusal) {
        // Both handlers fall through to the error status below. Whatever the command had already
        // written to out stays written.
        err << "vqserver: " << refusal.Message() << '\n';
    } catch (const std::exception& error) {
        err << "vqserver: " << QString::fromUtf8(error.what()) << '\n';
    }
    return AdminExit::Error;
}

} // namespace vqserver
