#pragma once
// The network service in front of the business server: checks each request, finds the caller
// from the session token alone, lends the call a database connection and answers. Sessions
// live in the database, so any instance on the same database serves any client; an instance
// only remembers for a second which tokens it found valid.
#include "DaemonSettings.h"
#include "LoginFailures.h"
#include "SessionCache.h"
#include "ServerPool.h"

#include "vqservice.grpc.pb.h"

#include <atomic>
#include <string>

namespace vqserverd {

class BusinessService final : public vqnet::BusinessService::Service {
public:
    BusinessService(const DaemonSettings& settings, ServerPool& pool);

    grpc::Status Login(grpc::ServerContext* context, const vqnet::LoginRequest* request,
                       vqnet::LoginReply* reply) override;
    grpc::Status Logout(grpc::ServerContext* context, const vqnet::Empty* request, vqnet::Empty* reply) override;
    grpc::Status Health(grpc::ServerContext* context, const vqnet::Empty* request,
                        vqnet::HealthReply* reply) override;
    grpc::Status Call(grpc::ServerContext* context, const vqnet::CallRequest* request,
                      vqnet::CallReply* reply) override;
    grpc::Status CurrentUser(grpc::ServerContext* context, const vqnet::Empty* request,
                             vqnet::UserReply* reply) override;
    grpc::Status Dictionary(grpc::ServerContext* context, const vqnet::DictionaryRequest* request,
                            vqnet::DictionaryReply* reply) override;
    grpc::Status BookGrant(grpc::ServerContext* context, const vqnet::BookGrantRequest* request,
                           vqnet::BookGrantReply* reply) override;
    grpc::Status DatabaseDate(grpc::ServerContext* context, const vqnet::Empty* request,
                              vqnet::DatabaseDateReply* reply) override;
    grpc::Status RevokeSessions(grpc::ServerContext* context, const vqnet::RevokeSessionsRequest* request,
                                vqnet::RevokeSessionsReply* reply) override;

private:
    int64_t IdleSeconds() const { return int64_t(FSettings.sessionIdleMinutes) * 60; }

    DaemonSettings FSettings;
    ServerPool& FPool;
    // Verified when a login names no user, so that an unknown name costs as long as a known one.
    std::string FStandInHash;
    // The delay after a refusal grows alike for names that exist and names that do not.
    LoginFailures FFailures;
    // Sessions checked a moment ago: most calls need no look-up of their own.
    SessionCache FSessions;
};

} // namespace vqserverd
