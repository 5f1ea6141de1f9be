#pragma once
// The host's connection to the reference server running in its own process: one SQLite
// database file, one logged-in user. Safe to call from any thread, one call at a time: a
// business method runs on a worker thread while the window may still ask for a grant.
#include "ServerConnection.h"

#include <QString>

#include <memory>
#include <mutex>

namespace vqserver {
class BusinessServer;
struct StorageLocation;
}

class EmbeddedServerConnection : public IServerConnection {
public:
    // Opens the server database at `databasePath` (created and migrated when new; seed it
    // with vqserver::Demo::SeedIfEmpty for the demonstration) as the user `userId`. Throws
    // std::runtime_error when the file cannot be used or the user does not exist.
    EmbeddedServerConnection(const QString& databasePath, int userId);
    // The same on a database of either engine (nothing is seeded).
    EmbeddedServerConnection(const vqserver::StorageLocation& location, int userId);
    ~EmbeddedServerConnection() override;

    BusinessResult Call(const QString& method, const QString& request) override;
    BusinessResult CallWithDataSink(const QString& method, const QString& request, IAnswerDataSink& sink) override;
    int CurrentUserID() const override;
    QList<DictionaryItem> Dictionary(const QString& name) override;
    int BookGrant(int accountSetId) override;
    BookGrantAnswer ReadBookGrant(int accountSetId) override;
    double DatabaseDate() override;

    // The server behind the connection (for administration and tests).
    vqserver::BusinessServer& Server();

private:
    std::unique_ptr<vqserver::BusinessServer> FServer;
    int FUserId;
    std::mutex FLock;   // one call into the server at a time
};
