// The command that works through a running vqserverd instead of on the database: an
// administrator logged in over TLS ends a login's sessions, effective at once on that instance
// and within a second on the others.
#ifdef VQSERVER_NETWORK
#include "AdminCommands_p.h"
#include "PasswordInput.h"

#include "ChannelSettings.h"
#include "NetworkServerConnection.h"

#include <QScopeGuard>

namespace vqserver::Commands {

int SessionRevoke(const AdminInvocation& call)
{
    if (!call.options.as || !call.options.caFile) {
        call.err << "vqserver: session revoke needs --as ADMIN and --ca FILE\n";
        return AdminExit::Error;
    }
    ChannelSettings settings;
    settings.targets = call.arguments[0].split(u',', Qt::SkipEmptyParts);
    settings.caFile = *call.options.caFile;
    if (const QString problem = CheckChannelSettings(settings); !problem.isEmpty()) {
        call.err << "vqserver: " << problem << '\n';
        return AdminExit::Error;
    }
    QString error;
    std::optional<QByteArray> password = ReadPassword("Password of the admin: ", error);
    if (!password) {
        call.err << "vqserver: " << error << '\n';
        return AdminExit::Error;
    }
    const auto wipe = qScopeGuard([&] { password->fill('\0'); });
    NetworkServerConnection connection(settings);
    if (const QString refused = connection.LogIn(*call.options.as, *password); !refused.isEmpty()) {
        call.err << "vqserver: " << refused << '\n';
        return AdminExit::Error;
    }
    const int revoked = connection.RevokeSessions(call.arguments[1], &error);
    connection.LogOut();
    if (revoked < 0) {
        call.err << "vqserver: " << error << '\n';
        return AdminExit::Error;
    }
    call.out << revoked << " session(s) of " << call.arguments[1] << " ended.\n";
    return AdminExit::Ok;
}

} // namespace vqserver::Commands
#endif
