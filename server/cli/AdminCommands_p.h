#pragma once
// Not API: the functions behind the rows of the vqserver command table.
#include "AdminCommandTable.h"

#include <QByteArray>

#include <cstdint>

namespace vqserver {
class BusinessServer;
}

namespace vqserver::Commands {

// The server database, business methods and settings.
int CreateDemo(const AdminInvocation& call);
int List(const AdminInvocation& call);
int Call(const AdminInvocation& call);
int Methods(const AdminInvocation& call);
int SetParam(const AdminInvocation& call);
int SetDate(const AdminInvocation& call);
int History(const AdminInvocation& call);

// Account sets, users and grants.
int AccountSetList(const AdminInvocation& call);
int AccountSetAdd(const AdminInvocation& call);
int AccountSetChange(const AdminInvocation& call);
int UserList(const AdminInvocation& call);
int UserAdd(const AdminInvocation& call);
int UserChange(const AdminInvocation& call);
int GrantList(const AdminInvocation& call);

// Logins of the network service: passwords, roles, sessions.
int UserPasswd(const AdminInvocation& call);
int UserGrantRole(const AdminInvocation& call);
int UserRevokeSessions(const AdminInvocation& call);
int UserSessions(const AdminInvocation& call);
// Gives the new user `userId` the login of --login, with a password read from the terminal or
// standard input (read first, so a refused password adds no user); answers false when refused.
bool ReadLoginPassword(const AdminInvocation& call, QByteArray* password);
void AddLogin(const AdminInvocation& call, BusinessServer& server, int64_t userId, const QByteArray& password);
int GrantSet(const AdminInvocation& call);
// Through a running vqserverd: ends every session of a login, as an administrator.
int SessionRevoke(const AdminInvocation& call);

// The table of parameters kept enciphered.
int EncryptionList(const AdminInvocation& call);
int EncryptionAdd(const AdminInvocation& call);
int EncryptionChange(const AdminInvocation& call);

} // namespace vqserver::Commands
