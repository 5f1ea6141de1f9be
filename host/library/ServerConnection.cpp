#include "ServerConnection.h"

IServerConnection::~IServerConnection() = default;

namespace {
IServerConnection* installedConnection = nullptr;
}

IServerConnection* ServerConnection()
{
    return installedConnection;
}

void SetServerConnection(IServerConnection* connection)
{
    installedConnection = connection;
}
