#pragma once
// Not API: the functions behind the rows of the vqserver command table.
#include "AdminCommandTable.h"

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
int GrantSet(const AdminInvocation& call);

// The table of parameters kept enciphered.
int EncryptionList(const AdminInvocation& call);
int EncryptionAdd(const AdminInvocation& call);
int EncryptionChange(const AdminInvocation& call);

} // namespace vqserver::Commands
