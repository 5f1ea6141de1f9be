#include "LoginHashPool.h"

#include <algorithm>

namespace vqserverd {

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
