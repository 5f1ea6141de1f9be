#include "LoginHashPool.h"

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace vqserverd {

namespace {

// The niceness of the hashing threads (the rest of the process keeps its own).
constexpr int HashNiceness = 10;

} // namespace

LoginHashPool::LoginHashPool(int threads, int queueLength) : FQueueLength(static_cast<size_t>(std::max(queueLength, 0)))
{
    for (int i = 0; i < (threads > 0 ? threads : DefaultThreads()); ++i)
        FThreads.emplace_back([this] { Work(); });
}

LoginHashPool::~LoginHashPool()
{
    Stop();
}

bool LoginHashPool::TrySubmit(std::function<void()> job)
{
    {
        const std::lock_guard lock(FMutex);
        // A job a free thread will take at once does not wait.
        if (FStopping || FQueue.size() >= FQueueLength + (FThreads.size() - FBusy))
            return false;
        FQueue.push_back(std::move(job));
    }
    FWaiting.notify_one();
    return true;
}

void LoginHashPool::Stop()
{
    {
        const std::lock_guard lock(FMutex);
        if (FStopping)
            return;
        FStopping = true;
    }
    FWaiting.notify_all();
    for (std::thread& thread : FThreads)
        thread.join();
}

int LoginHashPool::DefaultThreads()
{
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency() / 2));
}

void LoginHashPool::Work()
{
    // Hashing yields the processor to business calls: a flood of logins waits longer, a
    // switch step does not.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), HashNiceness);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(FMutex);
            FWaiting.wait(lock, [this] { return FStopping || !FQueue.empty(); });
            if (FQueue.empty())
                return;
            job = std::move(FQueue.front());
            FQueue.pop_front();
            ++FBusy;
        }
        job();
        const std::lock_guard lock(FMutex);
        --FBusy;
    }
}

} // namespace vqserverd
