#pragma once
// The floor a server's path on PostgreSQL is measured against: the SQL one of its connections
// sent, read back from the server's statement log, and sent again bare with libpq, one
// connection, every statement prepared once and executed with the same parameters.
#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace benchfloor {

struct LoggedStatement {
    std::string sql;    // as sent: "$n" placeholders when it was prepared
    bool prepared = false;
    std::vector<std::optional<std::string>> parameters;   // text values; nullopt is NULL
};

// Every statement the backend `backendPid` logged in `logText` (the server's log with its
// default line prefix, log_statement = all), in order.
std::vector<LoggedStatement> ParseStatementLog(const std::string& logText, int64_t backendPid);

// Runs `work` while the server logs every statement of one session, and answers what it sent:
// `session` runs SQL on the connection `work` uses, `backendPid` is its process id, `logFile`
// the server's log.
std::vector<LoggedStatement> CaptureStatements(const std::string& logFile, int64_t backendPid,
                                               const std::function<void(const char* sql)>& session,
                                               const std::function<void()>& work);

// One libpq connection sending a captured sequence again, as a strong client would: each
// distinct statement prepared once when the replay is made, then executed by name.
class BareSqlReplay {
public:
    BareSqlReplay(const std::string& connectionString, std::vector<LoggedStatement> statements);
    ~BareSqlReplay();
    BareSqlReplay(const BareSqlReplay&) = delete;
    BareSqlReplay& operator=(const BareSqlReplay&) = delete;

    // Sends the whole sequence once; throws std::runtime_error with the server's message when
    // a statement fails.
    void Run();
    size_t Size() const { return FSteps.size(); }

private:
    struct Step {
        std::string name;   // empty: sent as a simple query
        const LoggedStatement* statement;
        std::vector<const char*> values;
    };
    PGconn* FConnection = nullptr;
    std::vector<LoggedStatement> FStatements;
    std::vector<Step> FSteps;
};

} // namespace benchfloor
