#pragma once
// A prepared statement of the storage interface: bind values by position (1-based), step
// through rows, read columns (0-based).
#include <QString>

#include <cstdint>
#include <optional>

namespace vqserver {

class Statement {
public:
    virtual ~Statement() = default;

    // Ready to run again: reset and all bindings cleared.
    virtual Statement& Reset() = 0;

    virtual Statement& Bind(int index, int64_t value) = 0;
    Statement& Bind(int index, int value) { return Bind(index, static_cast<int64_t>(value)); }
    virtual Statement& Bind(int index, double value) = 0;
    virtual Statement& Bind(int index, const QString& value) = 0;
    virtual Statement& BindNull(int index) = 0;

    // Steps once: true when a row is available, false when the statement is done.
    virtual bool Step() = 0;
    // Runs a statement that returns no rows (or whose rows are not wanted).
    void Run()
    {
        while (Step()) {
        }
    }

    virtual bool IsNull(int column) const = 0;
    virtual int64_t Int64(int column) const = 0;
    int Int(int column) const { return static_cast<int>(Int64(column)); }
    virtual double Double(int column) const = 0;
    // The value only when it is stored as a whole number: a damaged database may hold a text
    // or a fraction in an integer column, which Int64 would read as some other number. This
    // reads the column's text; an engine that knows the stored type answers from that.
    virtual std::optional<int64_t> ExactInt64(int column) const;
    // The value only when it is stored as a number.
    virtual std::optional<double> ExactDouble(int column) const;
    QString Text(int column) const
    {
        int length = 0;
        const char* text = Utf8(column, &length);
        return QString::fromUtf8(text, length);
    }
    // The column's UTF-8 bytes (valid until the next step), and their length.
    virtual const char* Utf8(int column, int* length) const = 0;

    // Runs the statement and answers the first column of its first row, if there is one.
    std::optional<int64_t> ScalarInt64()
    {
        std::optional<int64_t> value;
        if (Step() && !IsNull(0))
            value = Int64(0);
        Reset();
        return value;
    }
    std::optional<QString> ScalarText()
    {
        std::optional<QString> value;
        if (Step() && !IsNull(0))
            value = Text(0);
        Reset();
        return value;
    }
};

} // namespace vqserver
