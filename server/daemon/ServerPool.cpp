/*
 * Opens a fixed set of servers up front and lends them through a free list under one mutex: Borrow
 * takes one out, and the lease's destructor puts it back and wakes one waiter.
 */
#include "ServerPool.h"
#include "OpenStorage.h"

namespace vqserverd {

ServerPool::ServerPool(const vqserver::StorageLocation& location, int size,
                       const std::function<void(vqserver::BusinessServer&)>& prepare)
{
    for (int i = 0; i < size; ++i) {
        FServers.push_back(std::make_unique<vqserver::BusinessServer>(vqserver::OpenStorage(location)));
        if (prepare)
            prepare(*FServers.back());
        FFree.push_back(FServers.back().get());
    }
}

ServerPool::Lease::~Lease()
{
    // A moved-from lease holds null, so each borrowed server goes back once.
    if (FServer)
        FPool->GiveBack(FServer);
}

std::optional<ServerPool::Lease> ServerPool::Borrow(std::chrono::milliseconds wait)
{
    std::unique_lock lock(FMutex);
    if (!FFreed.wait_for(lock, wait, [this] { return !FFree.empty(); }))
        return std::nullopt;
    vqserver::BusinessServer* server = FFree.back();
    FFree.pop_back();
    return std::optional<Lease>(std::in_place, *this, server);
}

void ServerPool::GiveBack(vqserver::BusinessServer* server)
{
    {
        std::lock_guard lock(FMutex);
        FFree.push_back(server);
    }
    // Notified after the unlock, so that the woken thread does not run straight into a held mutex.
    FFreed.notify_one();
}

} // namespace vqserverd
