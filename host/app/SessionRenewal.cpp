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
    return FConnection.Dictionary(name);
}

int SessionRenewal::BookGrant(int accountSetId)
{
    return FConnection.BookGrant(accountSetId);
}

BookGrantAnswer SessionRenewal::ReadBookGrant(int accountSetId)
{
    return FConnection.ReadBookGrant(accountSetId);
}

double SessionRenewal::DatabaseDate()
{
    return FConnection.DatabaseDate();
}

BusinessResult SessionRenewal::Seen(BusinessResult result)
{
    // One dialog for however many calls ran into the end of the session.
    if (result.code == NetworkReply::SessionEnded && !FAsking.exchange(true))
        QMetaObject::invokeMethod(
            this, [this] { TBusyScope::WhenIdle(this, [this] { AskLogin(); }); }, Qt::QueuedConnection);
    return result;
}

void SessionRenewal::AskLogin()
{
    const bool loggedIn = FAskLogin && FAskLogin();
    if (loggedIn)
        ++FRenewals;
    FAsking = false;
}
