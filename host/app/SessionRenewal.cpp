/*
 * Forwards server calls to the wrapped connection and checks every outcome except CurrentUserID's
 * for an ended session. Business results go through Seen, reads through SeenRead. Both lead to
 * Ask, which queues AskLogin on this object's thread, to run when TBusyScope is idle.
 */
#include "SessionRenewal.h"

#include "NetworkServerConnection.h"
#include "TBusyScope.h"

#include <QMetaObject>

SessionRenewal::SessionRenewal(NetworkServerConnection& connection, std::function<bool()> askLogin, QObject* parent)
    : QObject(parent), FConnection(connection), FAskLogin(std::move(askLogin))
{
}

BusinessResult SessionRenewal::Call(const QString& method, const QString& request)
{
    return Seen(FConnection.Call(method, request));
}

BusinessResult SessionRenewal::CallWithDataSink(const QString& method, const QString& request, IAnswerDataSink& sink)
{
    return Seen(FConnection.CallWithDataSink(method, request, sink));
}

int SessionRenewal::CurrentUserID() const
{
    return FConnection.CurrentUserID();
}

QList<DictionaryItem> SessionRenewal::Dictionary(const QString& name)
{
    QList<DictionaryItem> items = FConnection.Dictionary(name);
    SeenRead();
    return items;
}

int SessionRenewal::BookGrant(int accountSetId)
{
    // The session check comes with ReadBookGrant, so none is repeated here.
    return ReadBookGrant(accountSetId).bits;
}

BookGrantAnswer SessionRenewal::ReadBookGrant(int accountSetId)
{
    BookGrantAnswer answer = FConnection.ReadBookGrant(accountSetId);
    SeenRead();
    return answer;
}

double SessionRenewal::DatabaseDate()
{
    const double date = FConnection.DatabaseDate();
    SeenRead();
    return date;
}

BusinessResult SessionRenewal::Seen(BusinessResult result)
{
    if (result.code == NetworkReply::SessionEnded)
        Ask();
    return result;
}

void SessionRenewal::SeenRead()
{
    // A read hands no result code to this method, so the connection's state is asked.
    if (FConnection.SessionEnded() && !FDeclined)
        Ask();
}

void SessionRenewal::Ask()
{
    // One dialog for however many calls ran into the end of the session.
    if (!FAsking.exchange(true))
        QMetaObject::invokeMethod(
            this, [this] { TBusyScope::WhenIdle(this, [this] { AskLogin(); }); }, Qt::QueuedConnection);
}

void SessionRenewal::AskLogin()
{
    // A missing FAskLogin counts as declined.
    const bool loggedIn = FAskLogin && FAskLogin();
    if (loggedIn)
        ++FRenewals;
    // Set before FAsking is released; otherwise a read in between could open the dialog again
    // right after a cancel.
    FDeclined = !loggedIn;
    FAsking = false;
}
