#include "PgDatabase.h"

#include "PgReconnectWait.h"
#include "PgStatement.h"

#include <QtGlobal>

#include <string>

namespace vqserver {

namespace {

// Names this server's schema inside a database, so that a database of another application
// is recognised and left alone.
constexpr const char* ApplicationName = "vqQuorvantelix";

// True on a server in recovery: a standby, which refuses every change. PostgreSQL reports
// it to the client at the start and whenever it changes (a promotion).
bool OnStandby(PGconn* connection)
{
    const char* inHotStandby = PQparameterStatus(connection, "in_hot_standby");
    return inHotStandby && std::string(inHotStandby) == "on";
}

} // namespace

PgDatabase::PgDatabase(const QString& connectionString, int lockTimeoutMs)
    : FConnectionString(connectionString.toStdString()), FLockTimeoutMs(lockTimeoutMs)
{
    RefusePasswordInConnectionString(connectionString);
    Connect();
}

PgDatabase::~PgDatabase()
{
    FStatements.clear();
}

void PgDatabase::Connect()
{
    // Entries before the expanded connection string are defaults it may override: of the
    // servers named, the one that takes writes; a server that does not answer is given up
    // after 2 s (the next one named is tried); a peer gone silent (a primary cut off the
    // network) is given up within about 4 s, by unacknowledged data or, when the connection is
    // idle, by keepalives, so that a failover is not waited out on a dead connection.
    const char* const keywords[] = {"target_session_attrs", "connect_timeout", "keepalives_idle", "keepalives_interval",
                                    "keepalives_count", "tcp_user_timeout", "dbname", nullptr};
    const char* const values[] = {"read-write", "2", "2", "1", "3", "4000", FConnectionString.c_str(), nullptr};
    FConn.reset(PQconnectdbParams(keywords, values, 1));
    if (!FConn || PQstatus(FConn.get()) != CONNECTION_OK) {
        const std::string message = FConn ? PQerrorMessage(FConn.get()) : "out of memory";
        FConn.reset();
        throw PgError(DatabaseError::Kind::ConnectionLost, "", "cannot connect to PostgreSQL: " + PgMessageLine(message.c_str()));
    }
    if (OnStandby(FConn.get())) {
        const std::string where = std::string(PQhost(FConn.get())) + ":" + PQport(FConn.get());
        FConn.reset();
        throw PgError(DatabaseError::Kind::ConnectionLost, "",
                      "the PostgreSQL server at " + where
                          + " is a standby and takes no changes (name every server of the cluster in the connection "
                            "string, and leave target_session_attrs out or at read-write)");
    }
    ++FGeneration;
    // Texts travel as UTF-8 whatever the client's locale says.
    if (PQsetClientEncoding(FConn.get(), "UTF8") != 0)
        throw PgError(DatabaseError::Kind::Failed, "", "PostgreSQL refused the UTF8 client encoding");
    // Keeps the server's notices (such as "there is no transaction in progress") off stderr.
    PQsetNoticeProcessor(FConn.get(), [](void*, const char*) {}, nullptr);
    // A lock timeout set for the role, the database or in the connection string's options
    // stands; without one, a lock wait is bounded as SQLite's busy wait is.
    const PgResult shown(PQexec(FConn.get(), "SHOW lock_timeout"));
    CheckPgResult(FConn.get(), shown);
    if (std::string(PQgetvalue(shown.get(), 0, 0)) == "0") {
        const std::string set = "SET lock_timeout = " + std::to_string(FLockTimeoutMs);
        Exec(set.c_str());
    }
}

bool PgDatabase::Usable() const
{
    return FConn && PQstatus(FConn.get()) == CONNECTION_OK && !OnStandby(FConn.get());
}

void PgDatabase::Exec(const char* sql)
{
    const PgResult result(PQexec(FConn.get(), sql));
    CheckPgResult(FConn.get(), result);
}

Statement& PgDatabase::Prepare(const char* sql)
{
    auto found = FStatements.find(sql);
    if (found != FStatements.end())
        return found->second->Reset();
    auto statement = std::make_unique<PgStatement>(*this, sql, "vq" + std::to_string(FStatements.size() + 1));
    Statement& result = *statement;
    FStatements.emplace(sql, std::move(statement));
    return result;
}

void PgDatabase::Begin(TransactionKind kind)
{
    // Read: one snapshot for the whole method; a read-only transaction never conflicts.
    // Write: READ COMMITTED, so each statement sees what committed before it, and the checks
    // that follow the account set's row lock read the state the previous step left.
    const char* begin = kind == TransactionKind::Read ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"
                                                      : "BEGIN ISOLATION LEVEL READ COMMITTED";
    // A connection that broke since the last method may be found only by the BEGIN; nothing
    // has been done yet, so connecting again and beginning anew is safe.
    PgReconnectWait wait;
    bool lost = false;
    const auto noteLost = [&lost](const std::string& reason) {
        if (!lost)
            qWarning("PostgreSQL: %s; connecting again to a server that takes changes, for at most %d s",
                     reason.c_str(), PgReconnectWait::BoundMs / 1000);
        lost = true;
    };
    for (;;) {
        try {
            if (!Usable()) {
                if (FConn)
                    noteLost(OnStandby(FConn.get()) ? std::string("the server became a standby")
                                                    : "the connection broke: " + PgMessageLine(PQerrorMessage(FConn.get())));
                Connect();
            }
            Exec(begin);
            break;
        } catch (const PgError& error) {
            if (error.ErrorKind() != DatabaseError::Kind::ConnectionLost)
                throw;
            FConn.reset();
            noteLost(error.what());
            if (!wait.Next())
                throw;
        }
    }
    if (lost)
        qWarning("PostgreSQL: connected again, to %s:%s, after %lld ms", PQhost(FConn.get()), PQport(FConn.get()),
                 static_cast<long long>(wait.ElapsedMs()));
}

void PgDatabase::Commit()
{
    Exec("COMMIT");
}

void PgDatabase::Rollback() noexcept
{
    if (!FConn || PQstatus(FConn.get()) != CONNECTION_OK)
        return;   // the server rolls back a transaction whose connection broke
    const PgResult result(PQexec(FConn.get(), "ROLLBACK"));
}

bool PgDatabase::InTransaction() const
{
    if (!FConn)
        return false;
    const PGTransactionStatusType status = PQtransactionStatus(FConn.get());
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

void PgDatabase::LockAccountSet(int64_t accountSetId)
{
    Prepare("SELECT l_ztbh FROM account_sets WHERE l_ztbh = ?1 FOR UPDATE").Bind(1, accountSetId).Run();
}

int PgDatabase::SchemaVersion()
{
    const bool versioned =
        Prepare("SELECT COUNT(*) FROM pg_tables WHERE schemaname = current_schema() AND tablename = 'vq_schema'")
            .ScalarInt64()
            .value_or(0)
        > 0;
    if (!versioned) {
        const int64_t tables = Prepare("SELECT COUNT(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                       "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'm', 'p', 'f')")
                                   .ScalarInt64()
                                   .value_or(0);
        if (tables > 0)
            throw PgError(DatabaseError::Kind::Failed, "",
                          "the PostgreSQL database holds tables of another application; it was left unchanged");
        return 0;
    }
    Statement& query = Prepare("SELECT vc_application, l_version FROM vq_schema");
    if (!query.Step() || query.Text(0) != QLatin1String(ApplicationName)) {
        query.Reset();
        throw PgError(DatabaseError::Kind::Failed, "",
                      "the PostgreSQL database belongs to another application; it was left unchanged");
    }
    const int version = query.Int(1);
    query.Reset();
    return version;
}

void PgDatabase::LockSchema()
{
    // One number for this application's migrations: two servers starting at once take turns.
    Exec("SELECT pg_advisory_xact_lock(7301160421)");
}

} // namespace vqserver
