/*
 * Runs one SQL text as a server-side prepared statement. Bind calls collect the values as text,
 * the first Step sends them and takes the whole result, and later Steps only move a row index
 * through it. Reset must come before a run with new values, because a held result keeps Step from
 * executing again. The column readers need a Step that returned true before them.
 */
#include "PgStatement.h"

#include "PgDatabase.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace vqserver {

std::string PgStatement::ServerText(const char* sql)
{
    std::string text;
    char quote = 0;
    for (const char* p = sql; *p; ++p) {
        const char c = *p;
        // A doubled quote closes and reopens the text, so it needs no case of its own: the ? in
        // 'it''s ?' stays as it is.
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            text += '$';
            continue;
        }
        text += c;
    }
    return text;
}

PgStatement::PgStatement(PgDatabase& db, const char* sql, std::string name)
    : FDb(db), FSql(ServerText(sql)), FName(std::move(name)), FParameterCount(ParameterCount(FSql))
{
}

int PgStatement::ParameterCount(const std::string& serverText)
{
    // The highest number counts, not the occurrences: a text using $1 once and $2 twice gives 2.
    int highest = 0;
    for (size_t i = 0; i < serverText.size(); ++i) {
        if (serverText[i] != '$')
            continue;
        int number = 0;
        size_t j = i + 1;
        while (j < serverText.size() && serverText[j] >= '0' && serverText[j] <= '9')
            number = number * 10 + (serverText[j++] - '0');
        highest = std::max(highest, number);
    }
    return highest;
}

Statement& PgStatement::Reset()
{
    FResult.reset();
    FRow = -1;
    FRows = 0;
    FValues.clear();
    FNulls.clear();
    return *this;
}

void PgStatement::SetValue(int index, QByteArray value, bool null)
{
    if (index < 1)
        throw PgError(DatabaseError::Kind::Failed, "", "parameter index " + std::to_string(index) + " out of range");
    // Binding ?3 first makes room for three values, with 1 and 2 marked null until they are bound.
    if (static_cast<size_t>(index) > FValues.size()) {
        FValues.resize(index);
        FNulls.resize(index, true);
    }
    FValues[index - 1] = std::move(value);
    FNulls[index - 1] = null;
}

Statement& PgStatement::Bind(int index, int64_t value)
{
    SetValue(index, QByteArray::number(static_cast<qlonglong>(value)), false);
    return *this;
}

Statement& PgStatement::Bind(int index, double value)
{
    // 17 significant digits read back as the same double.
    SetValue(index, QByteArray::number(value, 'g', 17), false);
    return *this;
}

Statement& PgStatement::Bind(int index, const QString& value)
{
    SetValue(index, value.toUtf8(), false);
    return *this;
}

Statement& PgStatement::BindNull(int index)
{
    SetValue(index, QByteArray(), true);
    return *this;
}

void PgStatement::Execute()
{
    PGconn* connection = FDb.Connection();
    // A new connection knows none of the old one's prepared statements, so a changed generation
    // prepares again under the same name. The start value -1 makes the first run prepare too.
    if (FPreparedGeneration != FDb.Generation()) {
        const PgResult prepared(PQprepare(connection, FName.c_str(), FSql.c_str(), 0, nullptr));
        CheckPgResult(connection, prepared);
        FPreparedGeneration = FDb.Generation();
    }
    // Unbound parameters go out as null pointers, which libpq sends as NULL. An empty bound text
    // has a non-null pointer and so stays distinct from NULL.
    std::vector<const char*> values(std::max<size_t>(FValues.size(), FParameterCount), nullptr);
    for (size_t i = 0; i < FValues.size(); ++i)
        values[i] = FNulls[i] ? nullptr : FValues[i].constData();
    FResult.reset(PQexecPrepared(connection, FName.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                 nullptr, 0));
    try {
        CheckPgResult(connection, FResult);
    } catch (...) {
        // Dropped so that the next Step executes again instead of taking the failed result for one
        // without rows.
        FResult.reset();
        throw;
    }
    FRows = PQntuples(FResult.get());
    FRow = -1;
}

bool PgStatement::Step()
{
    if (!FResult)
        Execute();
    if (FRow + 1 >= FRows) {
        // Parked past the last row, so that further calls keep returning false until Reset.
        FRow = FRows;
        return false;
    }
    ++FRow;
    return true;
}

bool PgStatement::IsNull(int column) const
{
    return PQgetisnull(FResult.get(), FRow, column) != 0;
}

int64_t PgStatement::Int64(int column) const
{
    // For NULL libpq gives an empty string, which from_chars cannot parse, so the result is 0;
    // IsNull tells the two apart.
    const char* text = PQgetvalue(FResult.get(), FRow, column);
    int64_t value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

double PgStatement::Double(int column) const
{
    // from_chars reads the server's text independently of the process's locale.
    const char* text = PQgetvalue(FResult.get(), FRow, column);
    double value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

const char* PgStatement::Utf8(int column, int* length) const
{
    *length = PQgetlength(FResult.get(), FRow, column);
    // The text belongs to FResult, so the pointer is good only until Reset.
    return PQgetvalue(FResult.get(), FRow, column);
}

} // namespace vqserver
