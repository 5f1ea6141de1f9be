#pragma once
// Logging in again when the session has ended (expired, revoked, the password changed): the
// host's connection to vqserverd, seen by the module through this wrapper. A business method
// that answers "the session ended" is handed back to the module as it came (the step is not
// repeated: the user sees what happened and starts it again); then, once the call is over,
// the login dialog opens for the same servers with the login name filled in. After a login
// the workspace goes on where it was: the module's account set, date and list are untouched,
// and its next calls run under the new session. A cancelled dialog leaves everything as it is.
// A read the workspace makes by itself (the rights of the account set, the database date, a
// dictionary) that finds the session ended opens the dialog too, since the workspace can only
// wait then (its actions are disabled, saying so); after a cancel only a business method the
// user starts (a refresh, a step) opens it again, so that a cancel is not asked again at once.
#include "ServerConnection.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>

class NetworkServerConnection;

class SessionRenewal : public QObject, public IServerConnection {
public:
    // `askLogin` shows the login dialog and answers whether the user logged in.
    SessionRenewal(NetworkServerConnection& connection, std::function<bool()> askLogin, QObject* parent = nullptr);

    BusinessResult Call(const QString& method, const QString& request) override;
    BusinessResult CallWithDataSink(const QString& method, const QString& request, IAnswerDataSink& sink) override;
    int CurrentUserID() const override;
    QList<DictionaryItem> Dictionary(const QString& name) override;
    int BookGrant(int accountSetId) override;
    BookGrantAnswer ReadBookGrant(int accountSetId) override;
    double DatabaseDate() override;

    // Logins made again so far (for the status bar and tests).
    int Renewals() const { return FRenewals; }

private:
    // Called on the thread of the call; the dialog opens on the user-interface thread once
    // nothing waits for the server.
    BusinessResult Seen(BusinessResult result);
    // After a read of the workspace's own: asks when it found the session ended.
    void SeenRead();
    void Ask();
    void AskLogin();

    NetworkServerConnection& FConnection;
    std::function<bool()> FAskLogin;
    std::atomic<bool> FAsking{false};
    std::atomic<bool> FDeclined{false};   // the last dialog was cancelled
    int FRenewals = 0;
};
