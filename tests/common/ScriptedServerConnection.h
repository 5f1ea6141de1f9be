#pragma once
// A scripted server connection for tests: answers what the test put in, records the
// business methods it was asked to run, and installs itself while it exists.
#include "ServerConnection.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <stdexcept>

class ScriptedServerConnection : public IServerConnection {
public:
    ScriptedServerConnection() { SetServerConnection(this); }
    ~ScriptedServerConnection() override
    {
        if (ServerConnection() == this)
            SetServerConnection(nullptr);
    }

    // The answer of every business method; by default code 0 and nothing else.
    std::function<BusinessResult(const QString& method, const QString& request)> onCall;
    int userId = 7;
    QHash<QString, QList<DictionaryItem>> dictionaries;
    QHash<int, int> grants;
    double databaseDate = 0;
    bool throwOnDictionary = false;
    bool throwOnDatabaseDate = false;

    // When set, the answer of a call that offers a data sink (CallWithDataSink); otherwise such a
    // call is answered as onCall answers, with the data whole.
    std::function<BusinessResult(const QString& method, const QString& request, IAnswerDataSink& sink)> onCallWithDataSink;

    // The (method, request) pairs run so far, in order.
    QList<QPair<QString, QString>> calls;

    BusinessResult Call(const QString& method, const QString& request) override
    {
        calls.append({method, request});
        return onCall ? onCall(method, request) : BusinessResult{};
    }
    BusinessResult CallWithDataSink(const QString& method, const QString& request, IAnswerDataSink& sink) override
    {
        if (!onCallWithDataSink)
            return IServerConnection::CallWithDataSink(method, request, sink);
        calls.append({method, request});
        return onCallWithDataSink(method, request, sink);
    }
    int CurrentUserID() const override { return userId; }
    QList<DictionaryItem> Dictionary(const QString& name) override
    {
        if (throwOnDictionary)
            throw std::runtime_error("dictionary unavailable");
        return dictionaries.value(name);
    }
    int BookGrant(int accountSetId) override { return grants.value(accountSetId, 0); }
    // When set, reading the rights fails with this reason (the server or its database gone).
    QString grantFailure;
    BookGrantAnswer ReadBookGrant(int accountSetId) override
    {
        if (!grantFailure.isEmpty())
            return {0, grantFailure};
        return {BookGrant(accountSetId), QString()};
    }
    double DatabaseDate() override
    {
        if (throwOnDatabaseDate)
            throw std::runtime_error("server down");
        return databaseDate;
    }
};
