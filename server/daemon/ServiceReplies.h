#pragma once
// What the service's calls share: the statuses they answer with, the journal line, and a
// database connection lent for one piece of work.
#include "ServerPool.h"

#include <grpcpp/grpcpp.h>

#include <QString>

#include <chrono>
#include <exception>
#include <string>

namespace vqserverd {

// How long a call waits for a database connection when all are busy.
constexpr std::chrono::milliseconds PoolWait(10000);

inline std::string Utf8(const QString& text)
{
    return text.toStdString();
}

inline grpc::Status Refused(grpc::StatusCode code, const QString& message)
{
    return grpc::Status(code, Utf8(message));
}

// One line on stderr for the journal. Never given a password or a token.
void Log(const QString& line);

// Every database connection stayed busy.
grpc::Status Busy();
// The database failed the work (logged).
grpc::Status DatabaseFailed(const std::exception& error);

// Runs `work` with a lent connection, answering failures of the database as statuses.
template <class Work>
grpc::Status WithServer(ServerPool& pool, Work&& work)
{
    std::optional<ServerPool::Lease> server = pool.Borrow(PoolWait);
    if (!server)
        return Busy();
    try {
        return work(**server);
    } catch (const std::exception& error) {
        return DatabaseFailed(error);
    }
}

} // namespace vqserverd
