#pragma once
// The host's connection to vqserverd over gRPC with TLS. A login answers a session token that
// every later call carries; the server decides who the caller is from that token alone.
// Every call has a deadline; a broken link is re-established by the channel, and a call that
// changes nothing is repeated once (on the next instance, when there are several), while a
// call that may have changed something is never repeated: its caller hears that the outcome
// is unknown. A call with a data sink takes its answer's data in pieces as the server writes
// them (whole from a server that predates that). Safe to call from several threads.
#include "ChannelSettings.h"
#include "ServerConnection.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

#include <memory>

namespace NetworkReply {
// Codes a Call answers when the server could not answer for itself.
constexpr int LinkFailed = -12;     // the server was not reached, or the link broke mid-call
constexpr int SessionEnded = -13;   // the session expired or was revoked: log in again
} // namespace NetworkReply

class NetworkServerConnection : public IServerConnection {
public:
    // Builds the channels; throws std::runtime_error (a message for the user) for settings
    // that cannot be used, such as an unreadable certificate file. Connects lazily.
    explicit NetworkServerConnection(const ChannelSettings& settings);
    ~NetworkServerConnection() override;
    NetworkServerConnection(const NetworkServerConnection&) = delete;
    NetworkServerConnection& operator=(const NetworkServerConnection&) = delete;

    // Logs in; answers an empty string on success, else the reason for the user.
    QString LogIn(const QString& userName, const QByteArray& password);
    // Ends the session on the server (best effort) and forgets the token.
    void LogOut();
    bool LoggedIn() const;
    // The server refused the last call made with the session as the session had ended
    // (expired, revoked, the password changed); a login clears it.
    bool SessionEnded() const;
    // Admin role only: ends every session of the user; answers how many, or -1 and why.
    int RevokeSessions(const QString& userName, QString* error = nullptr);
    // The health check of the current instance: empty when serving, else why not.
    QString Health();

    BusinessResult Call(const QString& method, const QString& request) override;
    BusinessResult CallWithDataSink(const QString& method, const QString& request, IAnswerDataSink& sink) override;
    int CurrentUserID() const override;
    QList<DictionaryItem> Dictionary(const QString& name) override;
    int BookGrant(int accountSetId) override;
    BookGrantAnswer ReadBookGrant(int accountSetId) override;
    double DatabaseDate() override;

    // The last failure of a dictionary, grant or date call (those answer plain values).
    QString LastError() const;
    // The instance (HOST:PORT) that answered the last call; empty before any answered.
    QString AnsweringTarget() const;
    // The login name of the last successful login.
    QString LoginName() const;
    // When the session of the last login ends at the latest, however used (Unix seconds; 0
    // while logged out).
    int64_t SessionEndsUnix() const;

private:
    BusinessResult CallMethod(const QString& method, const QString& request, IAnswerDataSink* sink);

    struct Impl;
    std::unique_ptr<Impl> FImpl;
};
