#pragma once
// A prepared PostgreSQL statement of the storage interface. It is prepared on the server on
// first use (and again after a reconnection), runs with its values bound as text, and hands
// its rows out one by one from the result.
#include "PgConnection.h"
#include "Statement.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace vqserver {

class PgDatabase;

class PgStatement final : public Statement {
public:
    // `sql` numbers its parameters ?1, ?2, ...; `name` is unique on the connection.
    PgStatement(PgDatabase& db, const char* sql, std::string name);

    Statement& Reset() override;
    using Statement::Bind;
    Statement& Bind(int index, int64_t value) override;
    Statement& Bind(int index, double value) override;
    Statement& Bind(int index, const QString& value) override;
    Statement& BindNull(int index) override;
    bool Step() override;
    bool IsNull(int column) const override;
    int64_t Int64(int column) const override;
    double Double(int column) const override;
    const char* Utf8(int column, int* length) const override;

    // PostgreSQL's text of the statement: ?N becomes $N outside quoted texts.
    static std::string ServerText(const char* sql);
    // The highest parameter number in a server text.
    static int ParameterCount(const std::string& serverText);

private:
    void SetValue(int index, QByteArray value, bool null);
    void Execute();

    PgDatabase& FDb;
    std::string FSql;
    std::string FName;
    int FParameterCount = 0;   // parameters left unbound run as NULL, as in SQLite
    int FPreparedGeneration = -1;   // the connection generation it was prepared on
    std::vector<QByteArray> FValues;
    std::vector<bool> FNulls;
    PgResult FResult;
    int FRow = -1;
    int FRows = 0;
};

} // namespace vqserver
