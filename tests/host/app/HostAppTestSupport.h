#pragma once
// What the host's tests share: the login dialog answered as a user answers it.
#include <QByteArray>
#include <QString>

class NetworkServerConnection;

// Opens the login dialog for `server` with the connection's login name filled in, as the host
// does when a session has ended, and answers it as the user would: types `password` and logs
// in, or (an empty password) cancels. `nameShown` gets the login name the dialog showed.
// True when the login succeeded.
bool LogInAgainThroughTheDialog(NetworkServerConnection& connection, const QString& server, const QByteArray& password,
                                QString* nameShown);
