/*
 * Runs business calls in this process, on one BusinessServer, for the one user given at
 * construction. Once built, calls and look-ups take turns under FLock. Call answers the record set
 * as one XML text, while CallWithDataSink feeds it in pieces to a sink and falls back on the whole
 * text. The look-ups each read in a transaction of their own and turn exceptions into plain
 * values.
 */
#include "EmbeddedServerConnection.h"

#include "BusinessServer.h"
#include "ChunkedSinkWriter.h"
#include "Directory.h"
#include "ServerDates.h"
#include "Storage.h"
#include "OpenStorage.h"
#include "StorageLocation.h"

#include "RecordSetXml.h"

#include <stdexcept>

EmbeddedServerConnection::EmbeddedServerConnection(const QString& databasePath, int userId)
    : EmbeddedServerConnection(vqserver::StorageLocation::SqliteFile(databasePath), userId)
{
}

EmbeddedServerConnection::EmbeddedServerConnection(const vqserver::StorageLocation& location, int userId)
    : FServer(std::make_unique<vqserver::BusinessServer>(vqserver::OpenStorage(location))), FUserId(userId)
{
    bool known = false;
    // The answer leaves the transaction in a flag, so that an unknown user is thrown only after
    // the read has ended.
    FServer->InReadTransaction([&] { known = vqserver::Directory(FServer->Database()).UserName(userId).has_value(); });
    // The connection string is not repeated: it names the database, and nothing more is needed.
    const std::string where = location.engine == vqserver::StorageLocation::Engine::Sqlite
        ? location.target.toStdString()
        : std::string("the PostgreSQL database");
    if (!known)
        throw std::runtime_error("user " + std::to_string(userId) + " does not exist in " + where);
}

EmbeddedServerConnection::~EmbeddedServerConnection() = default;

BusinessResult EmbeddedServerConnection::Call(const QString& method, const QString& request)
{
    const std::lock_guard<std::mutex> lock(FLock);
    vqserver::ServerReply reply = FServer->Call(method, request, FUserId);
    BusinessResult result{reply.code, QByteArray(), reply.message};
    // A reply without records leaves the data empty; its code and message still go back.
    if (reply.records)
        result.data = WriteRecordSetXmlBytes(*reply.records);
    return result;
}

BusinessResult EmbeddedServerConnection::CallWithDataSink(const QString& method, const QString& request, IAnswerDataSink& sink)
{
    const std::lock_guard<std::mutex> lock(FLock);
    // The sink reads each chunk of the record set on the writer's thread while the method
    // builds the next; a sink that cannot use the pieces gets the data whole after all.
    ChunkedSinkWriter writer(sink, AnswerPieceBytes);
    const vqserver::ServerReply reply = FServer->CallInChunks(method, request, FUserId, writer);
    BusinessResult result{reply.code, QByteArray(), reply.message};
    // A code of 0 or more counts as success. With code 0 and a sink that refused a piece, the data
    // is the whole text; with code -1 it is empty and the sink gets no end. Close also joins the
    // writer's thread, so the sink is not called after this method returns.
    result.data = writer.Close(reply.code >= 0);
    return result;
}

int EmbeddedServerConnection::CurrentUserID() const
{
    return FUserId;
}

QList<DictionaryItem> EmbeddedServerConnection::Dictionary(const QString& name)
{
    const std::lock_guard<std::mutex> lock(FLock);
    QList<DictionaryItem> items;
    try {
        // Items are appended as they are read, so a failure partway would leave a partial list if
        // the handler did not empty it.
        FServer->InReadTransaction([&] {
            for (const vqserver::DirectoryItem& item : vqserver::Directory(FServer->Database()).Dictionary(name, FUserId))
                items.append({item.code, item.caption});
        });
    } catch (const std::exception&) {
        // The interface answers failures as values: no items.
        items.clear();
    }
    return items;
}

int EmbeddedServerConnection::BookGrant(int accountSetId)
{
    // FLock is not taken here: ReadBookGrant takes it, and a std::mutex must not be locked twice
    // by one thread. The error text is dropped, so a failed read looks like no grant.
    return ReadBookGrant(accountSetId).bits;
}

BookGrantAnswer EmbeddedServerConnection::ReadBookGrant(int accountSetId)
{
    const std::lock_guard<std::mutex> lock(FLock);
    BookGrantAnswer answer;
    try {
        FServer->InReadTransaction(
            [&] { answer.bits = vqserver::Directory(FServer->Database()).Grant(FUserId, accountSetId).value_or(0); });
    } catch (const std::exception& error) {
        // No grant gives 0 bits as well; the text is what tells a failed read from it.
        answer = {0, QStringLiteral("业务数据库暂时无法使用（%1）").arg(QString::fromUtf8(error.what()))};
    }
    return answer;
}

double EmbeddedServerConnection::DatabaseDate()
{
    const std::lock_guard<std::mutex> lock(FLock);
    double date = 0;
    try {
        FServer->InReadTransaction([&] { date = vqserver::Directory(FServer->Database()).DatabaseDate(); });
    } catch (const std::exception&) {
        // The caller always gets a date, and cannot tell from it that the database did not answer.
        date = vqserver::OleDate::Now();
    }
    return date;
}

vqserver::BusinessServer& EmbeddedServerConnection::Server()
{
    return *FServer;
}
