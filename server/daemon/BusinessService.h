#pragma once
// The network service in front of the business server: checks each request, finds the caller
// from the session token alone, lends the call a database connection and answers. Sessions
// live in the database, so any instance on the same database serves any client; an instance
// only remembers for a second which tokens it found valid. Logins are LoginService's.
#include "DaemonSettings.h"
#include "LoginService.h"
#include "ReplyBudget.h"
#include "SessionCache.h"
#include "ServerPool.h"

#include "vqservice.grpc.pb.h"


namespace vqserverd {

class BusinessService final : public AsyncLoginBase {
public:
    BusinessService(const DaemonSettings& settings, ServerPool& pool);

    grpc::Status Logout(grpc::ServerContext* context, const vqnet::Empty* request, vqnet::Empty* reply) override;
    grpc::Status Health(grpc::ServerContext* context, const vqnet::Empty* request,
                        vqnet::HealthReply* reply) override;
    grpc::Status Call(grpc::ServerContext* context, const vqnet::CallRequest* request,
                      vqnet::CallReply* reply) override;
    grpc::Status CallInPieces(grpc::ServerContext* context, const vqnet::CallRequest* request,
                              grpc::ServerWriter<vqnet::CallPiece>* writer) override;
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

    // The bytes of answers on their way out, across calls.
    ReplyBudget& Replies() { return FReplies; }

private:
    int64_t IdleSeconds() const { return int64_t(FSettings.sessionIdleMinutes) * 60; }

    DaemonSettings FSettings;
    ServerPool& FPool;
    // Checks a business call and runs it for its caller, answering its reply in `answer`.
    grpc::Status RunCall(grpc::ServerContext* context, const vqnet::CallRequest& request,
                         vqserver::ServerReply& answer);
    // Counts a call's answer among those on their way out; refuses it beyond the bound.
    grpc::Status HoldAnswer(grpc::ServerContext* context, const QString& method, vqnet::CallReply* reply);
    // The refusal of an answer (or a piece of it) of `bytes` beyond the bound, logged.
    grpc::Status RefuseAnswer(const QString& method, size_t bytes) const;

    ReplyBudget FReplies;
    // Sessions checked a moment ago: most calls need no look-up of their own.
    SessionCache FSessions;
};

} // namespace vqserverd
