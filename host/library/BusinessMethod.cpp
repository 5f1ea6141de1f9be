#include "BusinessMethod.h"

#include "RecordSetDataSink_p.h"
#include "ServerCallWait.h"
#include "ServerConnection.h"
#include "XmlToRecordSet.h"

#include <QStringDecoder>

#include <atomic>
#include <functional>
#include <exception>
#include <utility>

namespace {

// Read also by calls that a connection makes from the worker thread of the running call.
std::atomic<bool> callInProgress = false;

// Marks a business method as running for as long as it exists; taken in one atomic step, so
// that of two threads starting a call at once exactly one gets it.
class CallInProgressGuard {
public:
    CallInProgressGuard() : FTaken(!callInProgress.exchange(true)) {}
    ~CallInProgressGuard()
    {
        if (FTaken)
            callInProgress = false;
    }
    CallInProgressGuard(const CallInProgressGuard&) = delete;
    CallInProgressGuard& operator=(const CallInProgressGuard&) = delete;
    bool Taken() const { return FTaken; }

private:
    const bool FTaken;
};

QString FailureText(const QString& method, const QString& reason)
{
    return QStringLiteral("业务方法“%1”调用失败：%2").arg(method, reason);
}

using ConnectionCall = std::function<BusinessResult(IServerConnection&)>;

int CallConnection(IServerConnection& connection, const QString& method, const ConnectionCall& call,
                   QByteArray& data, QString& message)
{
    try {
        // The window keeps painting while the server works; the result is the same.
        BusinessResult result = WaitForServerCall(method, [&] { return call(connection); });
        data = std::move(result.data);
        message = std::move(result.message);
        return result.code;
    } catch (const std::exception& error) {
        message = FailureText(method, QString::fromUtf8(error.what()));
    } catch (...) {
        message = FailureText(method, QStringLiteral("未知错误"));
    }
    return BusinessCallFailed;
}

}  // namespace

QString DecodeGbk(const QByteArray& text)
{
    QStringDecoder decoder("GB18030");
    if (!decoder.isValid())
        decoder = QStringDecoder("GBK");
    if (!decoder.isValid())
        return QString::fromLatin1(text);
    return decoder.decode(text);
}

int BussinessMethod(const QString& method, const QByteArray& request8bit, Variant& data, QString& message)
{
    return BussinessMethod(method, DecodeGbk(request8bit), data, message);
}

int BussinessMethod(const QString& method, const char* request8bit, Variant& data, QString& message)
{
    return BussinessMethod(method, QByteArray(request8bit), data, message);
}

int BussinessMethod(const QString& method, const QString& request, Variant& data, QString& message)
{
    QByteArray utf8;
    const int code = BussinessMethod(method, request, utf8, message);
    data = utf8.isEmpty() ? Variant() : Variant(QString::fromUtf8(utf8));
    return code;
}

namespace {

// Checks that a call can be made now and makes it through CALL.
int RunBusinessMethod(const QString& method, const ConnectionCall& call, QByteArray& data, QString& message)
{
    data.clear();
    message.clear();
    IServerConnection* connection = ServerConnection();
    if (!connection) {
        message = FailureText(method, QStringLiteral("没有连接业务服务器"));
        return BusinessNoConnection;
    }
    // A connection that let events through while it waits could start a second call from a
    // user action; that call is refused instead of running inside the first.
    CallInProgressGuard guard;
    if (!guard.Taken()) {
        message = FailureText(method, QStringLiteral("另一个业务方法正在执行"));
        return BusinessBusy;
    }
    return CallConnection(*connection, method, call, data, message);
}

}  // namespace

int BussinessMethod(const QString& method, const QString& request, QByteArray& data, QString& message)
{
    return RunBusinessMethod(
        method, [&](IServerConnection& connection) { return connection.Call(method, request); }, data, message);
}

int BussinessMethodRecordSet(const QString& method, const QString& request, std::shared_ptr<Recordset>& records,
                             QString& reason, QString& message)
{
    records.reset();
    reason.clear();
    TRecordSetDataSink sink;
    QByteArray data;
    const int code = RunBusinessMethod(
        method, [&](IServerConnection& connection) { return connection.CallWithDataSink(method, request, sink); },
        data, message);
    if (code < 0)
        return code;
    if (sink.TookPieces() && sink.End()) {
        records = sink.TakeRecordset();
        return code;
    }
    if (sink.TookPieces() && data.isEmpty()) {
        // The connection broke its word: it stopped the pieces without answering the data whole.
        reason = QStringLiteral("the data could not be read as it arrived, and the connection did not answer it whole");
        return code;
    }
    // The data came whole (or not at all): read it as text, and let the text go.
    records = XmlToRecordSet(data, &reason);
    return code;
}

int CurrentUserID()
{
    IServerConnection* connection = ServerConnection();
    return connection ? connection->CurrentUserID() : -1;
}
