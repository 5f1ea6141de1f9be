#pragma once
// The host's link to its business server. The host installs one connection at start-up
// (the embedded reference server, or a scripted double in tests); every business method,
// dictionary, grant and date the module needs goes through it.
#include "HostLibExport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <string_view>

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

// The user's rights on an account set as read from the server, or why they could not be read.
struct BookGrantAnswer {
    int bits = 0;
    QString failure;   // empty when the rights were read
};

// Takes a business method's data piece by piece while the connection reads or writes it, so
// that a large answer never needs to be whole in memory. Called on one thread during the call:
// the call's own, or one the connection writes the answer on (and joins before it answers).
// The size of the pieces a connection hands a data sink: large enough that handing them costs
// nothing next to reading them, small next to a large answer.
inline constexpr size_t AnswerPieceBytes = 256 * 1024;

class VQ_HOSTLIB_EXPORT IAnswerDataSink {
public:
    virtual ~IAnswerDataSink();
    // Before the first piece: how many rows, and how many bytes in all, the data is expected
    // to hold (0: unknown).
    virtual void Expect(size_t rows, size_t bytes) = 0;
    // The next piece; false when the sink takes no more pieces.
    virtual bool Take(std::string_view piece) = 0;
    // The data is complete; false when the sink could not use it.
    virtual bool End() = 0;
};

class VQ_HOSTLIB_EXPORT IServerConnection {
public:
    virtual ~IServerConnection();
    // Runs one business method with its request text; must not throw for server-side
    // failures (those are negative codes). Called from a worker thread while the user-interface
    // thread waits; the other members may be called from the user-interface thread meanwhile,
    // so a connection serialises its own calls.
    virtual BusinessResult Call(const QString& method, const QString& request) = 0;
    // Runs a business method as Call does, but may hand the answer's data to SINK in pieces
    // (Expect, Take..., End) instead of answering it whole: then the result's data is empty.
    // When the sink refuses a piece or its end, the connection answers the whole data in the
    // result after all. The default answers Call's result, data whole, without the sink.
    virtual BusinessResult CallWithDataSink(const QString& method, const QString& request, IAnswerDataSink& sink);
    // The logged-in user's id.
    virtual int CurrentUserID() const = 0;
    // A named dictionary ("用户列表", "用户账套", "基金账套", "管理账套", ...), in server order.
    virtual QList<DictionaryItem> Dictionary(const QString& name) = 0;
    // The rights bits of the current user for one account set (0 when none).
    virtual int BookGrant(int accountSetId) = 0;
    // The same, telling a failed read from "no rights": a connection whose read can fail says
    // why (the server cannot be reached, its database is unavailable, the login has ended).
    // The default reads BookGrant, which never fails.
    virtual BookGrantAnswer ReadBookGrant(int accountSetId);
    // The server's current date and time as an OLE Automation day number.
    virtual double DatabaseDate() = 0;
};

// Hands DATA to SINK in pieces of PIECEBYTES (the last may be shorter), then ends it; true when
// the sink took every piece and its end.
VQ_HOSTLIB_EXPORT bool HandDataInPieces(std::string_view data, IAnswerDataSink& sink, size_t pieceBytes = AnswerPieceBytes);

// The connection installed by the host (not owned); nullptr before one is installed.
VQ_HOSTLIB_EXPORT IServerConnection* ServerConnection();
VQ_HOSTLIB_EXPORT void SetServerConnection(IServerConnection* connection);
