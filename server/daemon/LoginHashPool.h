#pragma once
// The threads that hash logins' passwords, apart from the threads of business calls: a login
// costs a slow hash and its memory (Argon2id), so only a few run at once and a bounded
// number wait; beyond that a login is turned away at once rather than queued without end.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vqserverd {

class LoginHashPool {
public:
    // `threads` jobs run at once (DefaultThreads() when not positive); up to `queueLength`
    // more wait for a thread.
    LoginHashPool(int threads, int queueLength);
    ~LoginHashPool();
    LoginHashPool(const LoginHashPool&) = delete;
    LoginHashPool& operator=(const LoginHashPool&) = delete;

    // Runs `job` on one of the pool's threads; false (and `job` dropped) when the queue is
    // full or the pool has stopped.
    bool TrySubmit(std::function<void()> job);
    // Takes no more jobs, runs those that wait and joins the threads.
    void Stop();

    // Half the machine's cores, at least one: hashing leaves the other half to business calls.
    static int DefaultThreads();
    int Threads() const { return static_cast<int>(FThreads.size()); }

private:
    void Work();

    const size_t FQueueLength;
    std::mutex FMutex;
    std::condition_variable FWaiting;
    std::deque<std::function<void()>> FQueue;
    size_t FBusy = 0;   // threads running a job
    bool FStopping = false;
    std::vector<std::thread> FThreads;
};

} // namespace vqserverd
