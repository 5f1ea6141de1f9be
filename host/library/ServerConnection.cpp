/*
 * Gives connections their default answers, cuts whole data into pieces for a sink, and keeps the
 * one connection pointer callers share.
 */
#include "ServerConnection.h"

IServerConnection::~IServerConnection() = default;

IAnswerDataSink::~IAnswerDataSink() = default;

BusinessResult IServerConnection::CallWithDataSink(const QString& method, const QString& request, IAnswerDataSink&)
{
    return Call(method, request);
}

bool HandDataInPieces(std::string_view data, IAnswerDataSink& sink, size_t pieceBytes)
{
    // With a step of zero the loop below would never advance.
    if (pieceBytes == 0)
        pieceBytes = AnswerPieceBytes;
    sink.Expect(0, data.size());
    // At the default size 600 KiB goes as 256, 256 and 88 KiB; empty data goes straight to End.
    for (size_t at = 0; at < data.size(); at += pieceBytes) {
        if (!sink.Take(data.substr(at, pieceBytes)))
            return false;
    }
    return sink.End();
}

namespace {
IServerConnection* installedConnection = nullptr;
}

IServerConnection* ServerConnection()
{
    return installedConnection;
}

void SetServerConnection(IServerConnection* connection)
{
    // The connection replaced is not deleted here.
    installedConnection = connection;
}

BookGrantAnswer IServerConnection::ReadBookGrant(int accountSetId)
{
    return {BookGrant(accountSetId), QString()};
}
