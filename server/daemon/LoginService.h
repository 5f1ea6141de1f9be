#pragma once
// Logins, served apart from business calls: each arrives on a completion queue of its own,
// its password is hashed on the login hash pool (a bounded queue: a login beyond it is
// answered RESOURCE_EXHAUSTED at once), and a refusal waits for its answer on a gRPC alarm,
// so that no thread sleeps for it. Business calls keep the server's threads whatever
// number of logins comes at once.
#include "DaemonSettings.h"
#include "LoginFailures.h"
#include "LoginHashPool.h"
#include "ServerPool.h"

#include "vqservice.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vqserverd {

// The business service with Login taken by LoginService.
using AsyncLoginBase = vqnet::BusinessService::WithAsyncMethod_Login<vqnet::BusinessService::Service>;

class LoginService {
public:
    // `service` is the one registered with the server; `queue` is a completion queue the
    // builder made for it; `logins` lends the database connections of logins alone.
    LoginService(const DaemonSettings& settings, AsyncLoginBase& service, std::unique_ptr<grpc::ServerCompletionQueue> queue,
                 ServerPool& logins);
    ~LoginService();
    LoginService(const LoginService&) = delete;
    LoginService& operator=(const LoginService&) = delete;

    // Runs before each login's hash, on the hash pool's thread (the tests' fault drills).
    void SetBeforeHashHook(std::function<void()> hook) { FBeforeHash = std::move(hook); }
    // Waits for logins; once the server has been shut down, Stop ends the rest.
    void Start();
    // After grpc::Server::Shutdown: finishes the logins under way and the queue.
    void Stop();

private:
    class Call;
    friend class Call;

    void Await();
    void Serve();
    // Runs on the hash pool: verifies the login and sets the call's alarm for its answer.
    void Answer(Call& call);
    // The login's answer; `answerAt` moved later for a refusal.
    grpc::Status Verify(Call& call, std::chrono::steady_clock::time_point& answerAt);
    void Finished(Call* call);

    DaemonSettings FSettings;
    AsyncLoginBase& FService;
    std::unique_ptr<grpc::ServerCompletionQueue> FQueue;
    ServerPool& FLogins;
    // Verified when a login names no user, so that an unknown name costs as long as a known one.
    std::string FStandInHash;
    // The delay after a refusal grows alike for names that exist and names that do not, and
    // for all names tried from one address.
    LoginFailures FByName;
    LoginFailures FByAddress;
    LoginHashPool FHashes;
    std::function<void()> FBeforeHash;
    std::thread FServing;
    std::mutex FMutex;
    std::condition_variable FAllDone;
    int FCalls = 0;
    bool FStopped = false;
};

} // namespace vqserverd
