/*
 * Turns libpq's failures into PgError. CheckPgResult reads the SQLSTATE and the connection's
 * state, KindOf sorts them into a kind and PgMessageLine flattens the text; PgDatabase::Begin
 * connects again only on ConnectionLost, so the sorting decides what is retried there.
 * RefusePasswordInConnectionString stands apart and checks the string before a connection is made.
 */
#include "PgConnection.h"

#include <cstring>

namespace vqserver {

namespace {

DatabaseError::Kind KindOf(const std::string& sqlState, bool connectionBroken)
{
    // A broken connection outweighs whatever state came with it. Class 08 holds the connection
    // exceptions; 57P01 to 57P03 are admin shutdown, crash shutdown and cannot connect now.
    if (connectionBroken || sqlState.rfind("08", 0) == 0 || sqlState == "57P01" || sqlState == "57P02"
        || sqlState == "57P03")
        return DatabaseError::Kind::ConnectionLost;
    // read_only_sql_transaction: the server became a standby under the connection; the
    // transaction did nothing, and the next one connects to the primary.
    if (sqlState == "25006")
        return DatabaseError::Kind::ConnectionLost;
    if (sqlState == "55P03")   // lock_not_available: lock_timeout ran out
        return DatabaseError::Kind::Busy;
    if (sqlState == "40001" || sqlState == "40P01")   // serialization failure, deadlock
        return DatabaseError::Kind::Conflict;
    return DatabaseError::Kind::Failed;
}

} // namespace

// Folds each run of line breaks, tabs and spaces into one space and drops it at both ends; null or
// blank text gives the fallback message.
std::string PgMessageLine(const char* text)
{
    std::string line;
    for (const char* c = text ? text : ""; *c; ++c) {
        const bool blank = *c == '\n' || *c == '\t' || *c == ' ';
        if (!blank)
            line += *c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    if (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line.empty() ? std::string("unknown PostgreSQL error") : line;
}

PgError::PgError(Kind kind, std::string sqlState, const std::string& message)
    : DatabaseError(kind, message), FSqlState(std::move(sqlState))
{
}

void CheckPgResult(PGconn* connection, const PgResult& result)
{
    // libpq returns a null result when memory runs out or the command cannot be sent; it counts as
    // a fatal error, and the message then comes from the connection.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return;
    const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
    const std::string sqlState = state ? state : "";
    const bool broken = PQstatus(connection) != CONNECTION_OK;
    const char* message = result ? PQresultErrorMessage(result.get()) : nullptr;
    if (!message || !*message)
        message = PQerrorMessage(connection);
    throw PgError(KindOf(sqlState, broken), sqlState, PgMessageLine(message));
}

void RefusePasswordInConnectionString(const QString& connectionString)
{
    const QByteArray text = connectionString.toUtf8();
    char* error = nullptr;
    // Parsing reports only what the string itself sets, so a password in PGPASSWORD is not refused
    // here.
    PQconninfoOption* options = PQconninfoParse(text.constData(), &error);
    if (!options) {
        // libpq's parse error quotes the offending part, which may be a password: say less.
        PQfreemem(error);
        throw PgError(DatabaseError::Kind::Failed, "",
                      "the PostgreSQL connection string cannot be read (see the libpq connection string "
                      "and URI forms)");
    }
    bool hasPassword = false;
    for (PQconninfoOption* option = options; option->keyword; ++option)
        if (std::strcmp(option->keyword, "password") == 0 && option->val && *option->val)
            hasPassword = true;
    // Freed before the throw below, which would otherwise leak the options.
    PQconninfoFree(options);
    if (hasPassword)
        throw PgError(DatabaseError::Kind::Failed, "",
                      "the PostgreSQL connection string holds a password; give it in PGPASSFILE, ~/.pgpass "
                      "or PGPASSWORD instead");
}

} // namespace vqserver
