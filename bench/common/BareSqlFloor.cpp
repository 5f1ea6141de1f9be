/*
 * Turns the SQL that one PostgreSQL backend logged into a list of statements, and sends such a
 * list again over a single libpq connection. CaptureStatements notes where the log ends, switches
 * logging on around the work and hands the new text to ParseStatementLog, which groups lines into
 * records, keeps those of one process id and gives parameters to the execute record before them.
 * BareSqlReplay prepares each distinct text while it is constructed, so that Run only has to walk
 * the ready steps.
 */
#include "BareSqlFloor.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace benchfloor {

namespace {

// One record of the log: its process id and its message ("LOG:  ...", "DETAIL:  ..."), with
// the lines it continues on joined.
struct LogRecord {
    int64_t pid = -1;
    std::string message;
};

std::vector<LogRecord> Records(const std::string& logText)
{
    std::vector<LogRecord> records;
    std::istringstream lines(logText);
    std::string line;
    while (std::getline(lines, line)) {
        // A leading tab marks a line that continues the record before it, as in SQL written over
        // several lines; the tab is dropped and the line break kept.
        if (!line.empty() && line.front() == '\t') {
            if (!records.empty())
                records.back().message += '\n' + line.substr(1);
            continue;
        }
        // "... UTC [4711] LOG:  statement: BEGIN" gives pid 4711 and message "LOG:  statement:
        // BEGIN". A line without such brackets starts no record and is passed over.
        const size_t open = line.find(" [");
        const size_t close = open == std::string::npos ? open : line.find("] ", open);
        if (close == std::string::npos)
            continue;
        LogRecord record;
        try {
            record.pid = std::stoll(line.substr(open + 2, close - open - 2));
        } catch (const std::exception&) {
            continue;
        }
        record.message = line.substr(close + 2);
        records.push_back(std::move(record));
    }
    return records;
}

bool StartsWith(const std::string& text, const char* prefix, std::string* rest)
{
    const std::string head(prefix);
    if (text.compare(0, head.size(), head) != 0)
        return false;
    *rest = text.substr(head.size());
    return true;
}

// "$1 = '301', $2 = NULL, $3 = 'it''s'"
std::vector<std::optional<std::string>> Parameters(const std::string& text)
{
    std::vector<std::optional<std::string>> values;
    size_t at = 0;
    // The example above gives "301", nullopt and "it's". Each search resumes behind the value just
    // read, so a '$' inside a quoted value is not taken for the next parameter.
    while ((at = text.find('$', at)) != std::string::npos) {
        const size_t equals = text.find(" = ", at);
        if (equals == std::string::npos)
            throw std::runtime_error("unreadable parameters: " + text);
        const size_t index = std::stoul(text.substr(at + 1, equals - at - 1));
        at = equals + 3;
        std::optional<std::string> value;
        if (text.compare(at, 4, "NULL") == 0) {
            at += 4;
        } else if (at < text.size() && text[at] == '\'') {
            std::string quoted;
            for (++at; at < text.size(); ++at) {
                if (text[at] == '\'') {
                    // Two quotes in a row stand for one quote within the value; a single one ends
                    // it.
                    if (at + 1 < text.size() && text[at + 1] == '\'') {
                        quoted += '\'';
                        ++at;
                        continue;
                    }
                    break;
                }
                quoted += text[at];
            }
            ++at;
            value = std::move(quoted);
        } else {
            throw std::runtime_error("unreadable parameters: " + text);
        }
        // Parameter numbers start at 1, slots at 0; a number left out would stay nullopt.
        if (values.size() < index)
            values.resize(index);
        values[index - 1] = std::move(value);
    }
    return values;
}

} // namespace

std::vector<LoggedStatement> ParseStatementLog(const std::string& logText, int64_t backendPid)
{
    std::vector<LoggedStatement> statements;
    for (const LogRecord& record : Records(logText)) {
        // Other backends write to the same log between these records, so they are dropped first;
        // back() below is then a statement of this backend.
        if (record.pid != backendPid)
            continue;
        std::string rest;
        if (StartsWith(record.message, "LOG:  statement: ", &rest)) {
            statements.push_back({rest, false, {}});
        } else if (StartsWith(record.message, "LOG:  execute ", &rest)) {
            // In "<unnamed>: SELECT 1" the first ": " is at 9, so the SQL starts at 11.
            const size_t colon = rest.find(": ");
            if (colon == std::string::npos)
                throw std::runtime_error("unreadable log record: " + record.message);
            statements.push_back({rest.substr(colon + 2), true, {}});
        } else if (StartsWith(record.message, "DETAIL:  parameters: ", &rest)) {
            if (statements.empty() || !statements.back().prepared)
                throw std::runtime_error("parameters without a statement: " + record.message);
            statements.back().parameters = Parameters(rest);
        }
    }
    return statements;
}

std::vector<LoggedStatement> CaptureStatements(const std::string& logFile, int64_t backendPid,
                                               const std::function<void(const char* sql)>& session,
                                               const std::function<void()>& work)
{
    std::streamoff start = 0;
    {
        // Opened at its end, the log tells its present size, which keeps text from before the
        // capture out; a log that cannot be opened yet counts from 0.
        std::ifstream log(logFile, std::ios::binary | std::ios::ate);
        start = log ? static_cast<std::streamoff>(log.tellg()) : 0;
    }
    session("SET log_statement = 'all'");
    work();
    // PostgreSQL decides on logging before it runs a statement, so this SET still reaches the log.
    session("SET log_statement = 'none'");
    std::ifstream log(logFile, std::ios::binary);
    if (!log)
        throw std::runtime_error("cannot read the server log " + logFile);
    log.seekg(start);
    std::ostringstream text;
    text << log.rdbuf();
    std::vector<LoggedStatement> statements = ParseStatementLog(text.str(), backendPid);
    // The last one is the SET that ended the capture.
    if (!statements.empty() && statements.back().sql.rfind("SET log_statement", 0) == 0)
        statements.pop_back();
    if (statements.empty())
        throw std::runtime_error("no statement was logged");
    return statements;
}

// Steps keep pointers into FStatements and its strings, so that vector must stay unchanged as long
// as the object lives. The loop reads the member because the parameter was moved from.
BareSqlReplay::BareSqlReplay(const std::string& connectionString, std::vector<LoggedStatement> statements)
    : FConnection(PQconnectdb(connectionString.c_str())), FStatements(std::move(statements))
{
    if (PQstatus(FConnection) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect: ") + PQerrorMessage(FConnection));
    std::map<std::string, std::string> names;
    for (const LoggedStatement& statement : FStatements) {
        Step step{{}, &statement, {}};
        if (statement.prepared) {
            // names.size() is read before the insertion, so the first distinct text becomes f0 and
            // the next f1; a repeated text finds its earlier name and is not prepared again.
            auto [found, added] = names.try_emplace(statement.sql, "f" + std::to_string(names.size()));
            if (added) {
                PGresult* result = PQprepare(FConnection, found->second.c_str(), statement.sql.c_str(), 0, nullptr);
                const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
                PQclear(result);
                if (!ok)
                    throw std::runtime_error("cannot prepare " + statement.sql + ": " + PQerrorMessage(FConnection));
            }
            step.name = found->second;
            // libpq takes a null pointer as SQL NULL, while an empty string stays an empty text.
            for (const std::optional<std::string>& value : statement.parameters)
                step.values.push_back(value ? value->c_str() : nullptr);
        }
        FSteps.push_back(std::move(step));
    }
}

BareSqlReplay::~BareSqlReplay()
{
    PQfinish(FConnection);
}

void BareSqlReplay::Run()
{
    for (const Step& step : FSteps) {
        PGresult* result = step.name.empty()
                               ? PQexec(FConnection, step.statement->sql.c_str())
                               : PQexecPrepared(FConnection, step.name.c_str(), static_cast<int>(step.values.size()),
                                                step.values.data(), nullptr, nullptr, 0);
        // The status must be read before PQclear frees the result; the error text belongs to the
        // connection and outlives it.
        const ExecStatusType status = PQresultStatus(result);
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw std::runtime_error("the floor's " + step.statement->sql + " failed: " + PQerrorMessage(FConnection));
    }
}

} // namespace benchfloor
