#pragma once
// The bytes of answers on their way out, across calls: an answer that would pass the bound is
// refused rather than sent, so that many large answers at once cannot take the server's
// memory. A whole answer's bytes count from when it is built until its call has ended (sent,
// or given up), which the interceptor of ReleaseAtCallEnd() tells; an answer sent in pieces
// counts each piece while it is written, and gives its bytes back with Return() once it is out.
#include <grpcpp/server_context.h>
#include <grpcpp/support/server_interceptor.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace vqserverd {

class ReplyBudget {
public:
    explicit ReplyBudget(size_t bound) : FBound(bound) {}

    // Counts `bytes` for `call` until Release(call); false, and nothing counted, when they
    // would pass the bound, unless `always` (an answer whose call changed something is never
    // held back).
    bool Reserve(const grpc::ServerContextBase* call, size_t bytes, bool always = false);
    // `bytes` that Reserve counted for `call` are out (a piece of its answer was sent).
    void Return(const grpc::ServerContextBase* call, size_t bytes);
    // The call has ended: its bytes no longer count.
    void Release(const grpc::ServerContextBase* call);
    size_t InFlight() const;

    // For the server builder: releases each call's bytes (keyed by its ServerContext) once the
    // call has ended.
    std::unique_ptr<grpc::experimental::ServerInterceptorFactoryInterface> ReleaseAtCallEnd();

private:
    const size_t FBound;
    mutable std::mutex FMutex;
    size_t FInFlight = 0;
    std::unordered_map<const grpc::ServerContextBase*, size_t> FByCall;
};

} // namespace vqserverd
