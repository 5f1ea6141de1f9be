#pragma once
// The host's link to its business server. The host installs one connection at start-up
// (the embedded reference server, or a scripted double in tests); every business method,
// dictionary, grant and date the module needs goes through it.
#include "HostLibExport.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The three parts of a business method's answer: code (0 or more is success, -9 asks the
// user, other negatives are failures), data (a record set as persisted ADO XML in UTF-8, or
// empty) and a message for the user (may be empty). The data stays bytes from the connection
// to the record-set reader: a large list is neither widened to UTF-16 nor copied on the way.
struct BusinessResult {
    int code = 0;
    QByteArray data;
    QString message;
};

// One entry of a server dictionary: its code and the caption the user sees.
struct DictionaryItem {
    QString code;
    QString caption;
};

class VQ_HOSTLIB_EXPORT IServerConnection {
public:
    virtual ~IServerConnection();
    // Runs one business method with its request text; must not throw for server-side
    // failures (those are negative codes). Called from a worker thread while the user-interface
    // thread waits; the other members may be called from the user-interface thread meanwhile,
    // so a connection serialises its own calls.
    virtual BusinessResult Call(const QString& method, const QString& request) = 0;
    // The logged-in user's id.
    virtual int CurrentUserID() const = 0;
    // A named dictionary ("用户列表", "用户账套", "基金账套", "管理账套", ...), in server order.
    virtual QList<DictionaryItem> Dictionary(const QString& name) = 0;
    // The rights bits of the current user for one account set (0 when none).
    virtual int BookGrant(int accountSetId) = 0;
    // The server's current date and time as an OLE Automation day number.
    virtual double DatabaseDate() = 0;
};

// The connection installed by the host (not owned); nullptr before one is installed.
VQ_HOSTLIB_EXPORT IServerConnection* ServerConnection();
VQ_HOSTLIB_EXPORT void SetServerConnection(IServerConnection* connection);
