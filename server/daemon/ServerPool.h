#pragma once
// A fixed number of business servers on one database, each with its own connection, lent to
// one call at a time: a connection runs one transaction at a time, and calls run at once.
#include "BusinessServer.h"
#include "StorageLocation.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vqserverd {

class ServerPool {
public:
    // Opens `size` connections to the database; `prepare` runs on each once. Throws what
    // BusinessServer throws for a database that cannot be used.
    ServerPool(const vqserver::StorageLocation& location, int size, const std::function<void(vqserver::BusinessServer&)>& prepare);

    // A connection lent to the holder until it goes out of scope.
    class Lease {
    public:
        Lease(ServerPool& pool, vqserver::BusinessServer* server) : FPool(&pool), FServer(server) {}
        Lease(Lease&& other) noexcept : FPool(other.FPool), FServer(other.FServer) { other.FServer = nullptr; }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        vqserver::BusinessServer& operator*() const { return *FServer; }
        vqserver::BusinessServer* operator->() const { return FServer; }

    private:
        ServerPool* FPool;
        vqserver::BusinessServer* FServer;
    };

    // Waits up to `wait` for a free connection; nullopt when none came free in time.
    std::optional<Lease> Borrow(std::chrono::milliseconds wait);

private:
    void GiveBack(vqserver::BusinessServer* server);

    std::vector<std::unique_ptr<vqserver::BusinessServer>> FServers;
    std::vector<vqserver::BusinessServer*> FFree;
    std::mutex FMutex;
    std::condition_variable FFreed;
};

} // namespace vqserverd
