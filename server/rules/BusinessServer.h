#pragma once
// The reference business server: runs the named business methods on one database of the
// storage interface, whichever engine it is. Every method is one transaction and
// answers a result code, a message and, for list methods, a record set.
#include "StorageLocation.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class Recordset;

namespace vqserver {

class RecordChunkSink;

// A business method's answer as the server makes it.
struct ServerReply {
    int code = 0;
    QString message;
    std::shared_ptr<Recordset> records;   // nullptr when the method answers no record set
};

class BusinessServer {
public:
    // Runs on a database just opened (see OpenStorage), migrating its schema forward; throws
    // std::runtime_error (DatabaseError) for a database of a newer schema version.
    explicit BusinessServer(OpenedStorage opened);
    // Runs on an open database of either engine, migrating its schema forward.
    explicit BusinessServer(std::unique_ptr<Storage> database);
    ~BusinessServer();
    BusinessServer(const BusinessServer&) = delete;
    BusinessServer& operator=(const BusinessServer&) = delete;

    // Runs one business method for the user `userId`; never throws. Unknown methods, bad
    // requests and refusals answer negative codes and change nothing.
    ServerReply Call(const QString& method, const QString& request, int64_t userId);
    // Runs a method as Call does, but hands its record set to `chunks` instead of answering it:
    // in chunks while the method reads, for a method that makes its answer so, else whole as one
    // chunk once the method has succeeded. The reply's records are always nullptr. An attempt
    // run again after a cut connection restarts the chunks first; a failure (a negative code)
    // voids whatever was taken.
    ServerReply CallInChunks(const QString& method, const QString& request, int64_t userId, RecordChunkSink& chunks);

    // The business methods this server offers.
    static QStringList MethodNames();
    // Those of them that change nothing, not even the audit trail (a caller may repeat them).
    static QStringList ReadOnlyMethodNames();

    Storage& Database() { return *FDb; }
    // True when opening the database made it new (see SqliteOpen).
    bool DatabaseCreated() const { return FCreated; }

    // Runs `work` in one write transaction and commits when it returns; rolls back and
    // rethrows when it throws.
    void InWriteTransaction(const std::function<void()>& work);
    // Runs `work` in one read transaction.
    void InReadTransaction(const std::function<void()>& work);
    // As the two above, but a transaction whose connection was lost before its commit was
    // sent (nothing of it took effect) runs again on a new connection, as a business method
    // does: for work that only sets afresh what it reads or writes, never appends or prints.
    void InTransactionRunAgainIfCut(TransactionKind kind, const std::function<void()>& work);

    // Called inside every changing method's transaction just before it commits; lets tests
    // stop a process there.
    void SetBeforeCommitHook(std::function<void()> hook) { FBeforeCommit = std::move(hook); }

private:
    std::unique_ptr<Storage> FDb;
    bool FCreated = false;
    std::function<void()> FBeforeCommit;
};

} // namespace vqserver
