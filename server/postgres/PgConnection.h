#pragma once
// A small RAII layer over libpq: a connection and a result that free themselves, and the
// error of a failed call sorted by what the caller can do about it.
#include "Storage.h"

#include <libpq-fe.h>

#include <QString>

#include <memory>
#include <string>

namespace vqserver {

// A failed PostgreSQL call: its SQLSTATE (empty when the connection itself failed) and the
// server's message.
class PgError : public DatabaseError {
public:
    PgError(Kind kind, std::string sqlState, const std::string& message);
    const std::string& SqlState() const { return FSqlState; }

private:
    std::string FSqlState;
};

struct PgResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

struct PgConnFree {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using PgConn = std::unique_ptr<PGconn, PgConnFree>;

// libpq's messages end with a line break and may span lines; ours are one line.
std::string PgMessageLine(const char* text);

// Throws PgError unless `result` finished well (a command done, or rows returned).
void CheckPgResult(PGconn* connection, const PgResult& result);

// Refuses a connection string or URI that carries a password: passwords belong in
// PGPASSFILE, ~/.pgpass or the environment, never on a command line or in a setting that
// may be shown. Throws PgError with a message that never repeats the string.
void RefusePasswordInConnectionString(const QString& connectionString);

} // namespace vqserver
