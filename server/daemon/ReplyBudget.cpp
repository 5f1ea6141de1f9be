/*
 * Keeps the total of reply bytes in flight and each call's share of it under one mutex, so that
 * the total is the sum of the shares. Reserve adds to both, Return takes part of a share back, and
 * Release takes what is left when the interceptor made for the call is destroyed.
 */
#include "ReplyBudget.h"

#include <algorithm>

namespace vqserverd {

namespace {

// Does nothing to a call but outlive it: its end releases what the call's answer counted.
class ReleasingInterceptor final : public grpc::experimental::Interceptor {
public:
    ReleasingInterceptor(ReplyBudget& budget, const grpc::ServerContextBase* call) : FBudget(budget), FCall(call) {}
    ~ReleasingInterceptor() override { FBudget.Release(FCall); }
    void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override { methods->Proceed(); }

private:
    ReplyBudget& FBudget;
    // Serves only as the key of the budget's map and is not dereferenced.
    const grpc::ServerContextBase* FCall;
};

class ReleasingFactory final : public grpc::experimental::ServerInterceptorFactoryInterface {
public:
    explicit ReleasingFactory(ReplyBudget& budget) : FBudget(budget) {}
    grpc::experimental::Interceptor* CreateServerInterceptor(grpc::experimental::ServerRpcInfo* info) override
    {
        return new ReleasingInterceptor(FBudget, info->server_context());
    }

private:
    ReplyBudget& FBudget;
};

} // namespace

bool ReplyBudget::Reserve(const grpc::ServerContextBase* call, size_t bytes, bool always)
{
    const std::lock_guard lock(FMutex);
    // With a bound of 100 and 70 in flight, 30 more pass and 31 are refused; `always` may take the
    // total past the bound.
    if (!always && FInFlight + bytes > FBound)
        return false;
    FInFlight += bytes;
    FByCall[call] += bytes;
    return true;
}

void ReplyBudget::Release(const grpc::ServerContextBase* call)
{
    const std::lock_guard lock(FMutex);
    const auto found = FByCall.find(call);
    if (found == FByCall.end())
        return;
    FInFlight -= found->second;
    FByCall.erase(found);
}

void ReplyBudget::Return(const grpc::ServerContextBase* call, size_t bytes)
{
    const std::lock_guard lock(FMutex);
    const auto found = FByCall.find(call);
    if (found == FByCall.end())
        return;
    // Capped at the call's share so that the unsigned counts cannot wrap: with 10 counted,
    // returning 15 takes 10.
    const size_t returned = std::min(bytes, found->second);
    FInFlight -= returned;
    found->second -= returned;
    if (found->second == 0)
        FByCall.erase(found);
}

size_t ReplyBudget::InFlight() const
{
    const std::lock_guard lock(FMutex);
    return FInFlight;
}

std::unique_ptr<grpc::experimental::ServerInterceptorFactoryInterface> ReplyBudget::ReleaseAtCallEnd()
{
    return std::make_unique<ReleasingFactory>(*this);
}

} // namespace vqserverd
