// vqserver commands on the logins of the network service: passwords, roles and sessions.
#include "AdminCommands_p.h"
#include "CommandLine.h"
#include "PasswordInput.h"
#include "RecordTable.h"

#include "BusinessServer.h"
#include "LoginStore.h"
#include "OpenStorage.h"
#include "StorageLocation.h"

namespace vqserver::Commands {

namespace {

// Only the exact text "moderate" selects the costlier hash; an unset option or different text
// falls through to the interactive cost without an error.
PasswordHash::Cost CostOf(const AdminOptions& options)
{
    if (options.hashCost == QStringLiteral("moderate"))
        return PasswordHash::Moderate();
    return PasswordHash::Interactive();
}

// Prints the reason for a failed read itself, so callers only have to return an error. *password
// is written only on success.
bool ReadPassword(QTextStream& err, QByteArray* password)
{
    QString error;
    const std::optional<QByteArray> read = ReadNewPassword(error);
    if (!read) {
        err << "vqserver: " << error << '\n';
        return false;
    }
    *password = *read;
    return true;
}

} // namespace

bool ReadLoginPassword(const AdminInvocation& call, QByteArray* password)
{
    // The stream buffers its text, and the reader behind ReadPassword is not handed it; flushing
    // first keeps earlier messages ahead of the password prompt.
    call.err.flush();
    return ReadPassword(call.err, password);
}

// Needs call.options.login to be set, as it is dereferenced unchecked. The password step goes
// first and ties the login to userId; the role is touched only when admin was asked for. An
// exception from either step skips the message.
void AddLogin(const AdminInvocation& call, BusinessServer& server, int64_t userId, const QByteArray& password)
{
    LoginStore store(server);
    store.SetPassword(*call.options.login, password, CostOf(call.options), userId);
    if (call.options.admin)
        store.SetRole(*call.options.login, Role::Admin);
    call.out << "User " << userId << " logs in as " << *call.options.login
             << (call.options.admin ? " (admin role).\n" : ".\n");
}

// Takes the login in arguments[1] and, optionally, a user id in arguments[2]. The id is parsed and
// the password read before the database is opened, so a typing mistake ends the command with
// nothing changed.
int UserPasswd(const AdminInvocation& call)
{
    std::optional<int64_t> newLoginUser;
    if (call.arguments.size() > 2) {
        newLoginUser = ParseId(call.arguments[2]);
        if (!newLoginUser) {
            call.err << "vqserver: the user must be a positive whole number, not \"" << call.arguments[2] << "\"\n";
            return AdminExit::Error;
        }
    }
    QByteArray password;
    call.err.flush();
    if (!ReadPassword(call.err, &password))
        return AdminExit::Error;
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    LoginStore(server).SetPassword(call.arguments[1], password, CostOf(call.options), newLoginUser);
    call.out << "Password of " << call.arguments[1] << " set; its sessions were ended.\n";
    return AdminExit::Ok;
}

int UserGrantRole(const AdminInvocation& call)
{
    // The comparison is case-sensitive: "Admin" is refused. Past this check only two values
    // remain, which is why the call below can treat everything but "admin" as Role::User.
    const QString& role = call.arguments[2];
    if (role != QLatin1String("admin") && role != QLatin1String("user")) {
        call.err << "vqserver: the role is admin or user, not \"" << role << "\"\n";
        return AdminExit::Error;
    }
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    LoginStore(server).SetRole(call.arguments[1], role == QLatin1String("admin") ? Role::Admin : Role::User);
    call.out << call.arguments[1] << " now has the " << role << " role.\n";
    return AdminExit::Ok;
}

int UserRevokeSessions(const AdminInvocation& call)
{
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    LoginStore store(server);
    // Sessions are revoked by user id, so RequireUser first turns the login name into one. A count
    // of 0 is still reported as success.
    const int revoked = store.RevokeSessions(store.RequireUser(call.arguments[1]));
    call.out << revoked << " session(s) of " << call.arguments[1] << " ended.\n";
    return AdminExit::Ok;
}

int UserSessions(const AdminInvocation& call)
{
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    LoginStore store(server);
    // Stays empty when no login is given, and OpenSessions is then asked without a name to narrow
    // the list.
    std::optional<QString> login;
    if (call.arguments.size() > 1) {
        login = call.arguments[1];
        store.RequireUser(*login);   // an unknown login is said so, not listed as having none
    }
    // The cells of each row must keep the order of the headings below: user id, login, began,
    // expires.
    std::vector<QStringList> rows;
    for (const OpenSessionEntry& session : store.OpenSessions(login))
        rows.push_back({QString::number(session.userId), session.loginName, UnixTimeText(session.createdUnix),
                        UnixTimeText(session.expiresUnix)});
    call.out << FormatTextTable({QStringLiteral("l_user"), QStringLiteral("login"), QStringLiteral("began"),
                                 QStringLiteral("expires")},
                                rows);
    return AdminExit::Ok;
}

} // namespace vqserver::Commands
