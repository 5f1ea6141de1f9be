#pragma once
// The reference business server: runs the named business methods on one database of the
// storage interface (an SQLite file, or PostgreSQL). Every method is one transaction and
// answers a result code, a message and, for list methods, a record set.
#include "SqliteOpen.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class Recordset;

namespace vqserver {

class Storage;
struct StorageLocation;

// A business method's answer as the server makes it.
struct ServerReply {
    int code = 0;
    QString message;
    std::shared_ptr<Recordset> records;   // nullptr when the method answers no record set
};

class BusinessServer {
public:
    // Opens the SQLite database file and migrates its schema forward; throws
    // std::runtime_error (DatabaseError) when the file cannot be used: a missing path (unless
    // `mode` creates it), a file of another program, a database of a newer schema version.
    explicit BusinessServer(const QString& databasePath, SqliteOpen mode = SqliteOpen::Existing);
    // Opens the database of either engine and migrates its schema forward (`mode` applies to
    // an SQLite file; an empty PostgreSQL database gets the schema).
    explicit BusinessServer(const StorageLocation& location, SqliteOpen mode = SqliteOpen::Existing);
    // Runs on an open database of either engine, migrating its schema forward.
    explicit BusinessServer(std::unique_ptr<Storage> database);
    ~BusinessServer();
    BusinessServer(const BusinessServer&) = delete;
    BusinessServer& operator=(const BusinessServer&) = delete;

    // Runs one business method for the user `userId`; never throws. Unknown methods, bad
    // requests and refusals answer negative codes and change nothing.
    ServerReply Call(const QString& method, const QString& request, int64_t userId);

    // The business methods this server offers.
    static QStringList MethodNames();
    // Those of them that change nothing, not even the audit trail (a caller may repeat them).
    static QStringList ReadOnlyMethodNames();

    Storage& Database() { return *FDb; }
    // True when the database was made new by this server (see SqliteOpen).
    bool DatabaseCreated() const { return FCreated; }

    // Runs `work` in one write transaction and commits when it returns; rolls back and
    // rethrows when it throws.
    void InWriteTransaction(const std::function<void()>& work);
    // Runs `work` in one read transaction.
    void InReadTransaction(const std::function<void()>& work);

    // Called inside every changing method's transaction just before it commits; lets tests
    // stop a process there.
    void SetBeforeCommitHook(std::function<void()> hook) { FBeforeCommit = std::move(hook); }

private:
    std::unique_ptr<Storage> FDb;
    bool FCreated = false;
    std::function<void()> FBeforeCommit;
};

} // namespace vqserver
