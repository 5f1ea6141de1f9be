/*
 * Reads a column strictly through its text: a value counts only when the whole text parses as a
 * number, and NULL or anything else gives nothing.
 */
#include "Statement.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace vqserver {

namespace {

// A null pointer becomes an empty view, which both callers refuse.
std::string_view ColumnText(const Statement& statement, int column)
{
    int length = 0;
    const char* text = statement.Utf8(column, &length);
    return text ? std::string_view(text, static_cast<size_t>(length)) : std::string_view();
}

} // namespace

std::optional<int64_t> Statement::ExactInt64(int column) const
{
    if (IsNull(column))
        return std::nullopt;
    const std::string_view text = ColumnText(*this, column);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first unfit character: "12.5" yields 12 with the end at the dot, so it
    // is refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> Statement::ExactDouble(int column) const
{
    if (IsNull(column))
        return std::nullopt;
    const std::string_view text = ColumnText(*this, column);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan", which the last test refuses.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace vqserver
