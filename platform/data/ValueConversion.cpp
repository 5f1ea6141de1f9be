/*
 * Turns loosely typed variants into the exact form a column stores, and gives columns names fit
 * for XML attributes. ConvertForColumn checks a value against the column's type, size, precision
 * and scale and yields a KeyPart; AppendConverted then writes that part into the column's data.
 * The two are separate steps, so a value can be refused before any column is touched.
 * AssignXmlNames works on a whole schema at once, because an invented name must not clash with a
 * real one.
 */
#include "ValueConversion_p.h"

#include "OleDate.h"

#include <QSet>
#include <cmath>
#include <limits>

// Leaves both bounds untouched and returns false for a type that is not listed.
bool IntegerRange(DataTypeEnum type, int64_t& low, int64_t& high)
{
    switch (type) {
    case adTinyInt: low = -128; high = 127; return true;
    case adUnsignedTinyInt: low = 0; high = 255; return true;
    case adSmallInt: low = -32768; high = 32767; return true;
    case adUnsignedSmallInt: low = 0; high = 65535; return true;
    case adInteger: low = std::numeric_limits<int32_t>::min(); high = std::numeric_limits<int32_t>::max(); return true;
    case adUnsignedInt: low = 0; high = 4294967295LL; return true;
    case adBigInt: low = std::numeric_limits<int64_t>::min(); high = std::numeric_limits<int64_t>::max(); return true;
    default: return false;
    }
}

namespace {

QString Describe(const ColumnSchema& schema, const Variant& value)
{
    return QStringLiteral("value '%1' does not fit field '%2'").arg(value.ToString(), schema.name);
}

}  // namespace

// Inside the switch, a `break` means the value does not fit: it leads to the general reason at the
// end, as does an exception from a conversion. An array and an overlong text set their own reason
// and return at once.
std::optional<KeyPart> ConvertForColumn(const ColumnSchema& schema, Storage storage, const Variant& value, QString& reason)
{
    KeyPart part;
    if (value.IsEmptyOrNull()) {
        part.isNull = true;
        return part;
    }
    if (value.IsArray()) {
        reason = QStringLiteral("an array does not fit field '%1'").arg(schema.name);
        return std::nullopt;
    }
    try {
        switch (storage) {
        case Storage::Int32:
        case Storage::Int64: {
            if (value.Type() == VarType::DateTime) break;
            // Integers, by far the most common value here, need no detour through an exact decimal.
            const auto whole = value.Type() == VarType::Integer ? std::optional<int64_t>(value.AsIntegerUnchecked())
                                                                : value.ToBcd().ToInt64Exact();
            int64_t low = 0, high = 0;
            IntegerRange(schema.type, low, high);
            // An empty `whole` means there is no exact 64-bit integer to store. For
            // adUnsignedTinyInt the bounds are 0 and 255, so 300 is refused rather than wrapped.
            if (!whole || *whole < low || *whole > high) break;
            part.integer = *whole;
            return part;
        }
        case Storage::Boolean:
            part.integer = value.ToBool() ? 1 : 0;
            return part;
        case Storage::Double: {
            const double d = value.ToDouble();
            // The texts "inf" and "nan" parse as doubles, so a finite result has to be checked for
            // here.
            if (!std::isfinite(d)) break;
            if (schema.type == adSingle) {
                // The test must come before the cast, since casting a double beyond float's range
                // is undefined. 1e39 is refused here.
                if (std::fabs(d) > std::numeric_limits<float>::max()) break;
                // Rounds to single precision now, so the part already equals what a 4-byte column
                // can hold.
                part.real = static_cast<float>(d);
            } else {
                part.real = d;
            }
            return part;
        }
        case Storage::DateTime: {
            if (value.Type() == VarType::String) {
                QByteArray latin = value.AsStringUnchecked().trimmed().toLatin1();
                // Brings "2024-01-31 10:30:00" to the form "2024-01-31T10:30:00" before parsing.
                latin.replace(' ', 'T');
                if (!ParseDateTimeText(std::string_view(latin.constData(), static_cast<size_t>(latin.size())), part.real))
                    break;
                return part;
            }
            // A number is taken as a day number; a Boolean is neither a date nor numeric and is
            // refused.
            if (value.Type() != VarType::DateTime && !value.IsNumeric()) break;
            part.real = value.ToDouble();
            if (!IsOleDateInRange(part.real)) break;   // outside years 100..9999
            return part;
        }
        case Storage::Decimal: {
            if (value.Type() == VarType::DateTime || value.Type() == VarType::Boolean) break;
            Bcd b = value.ToBcd();
            if (b.Scale() > schema.scale) {
                // More decimals than the column keeps: round half away from zero, as a database would.
                BcdMantissa divisor = 1;
                // The divisor is ten to the number of surplus decimals. For 2.345 in a column of
                // scale 2, mantissa 2345 is divided by 10, giving q = 234 and r = 5; 5 * 2 >= 10
                // raises q to 235, which is 2.35.
                for (int i = schema.scale; i < b.Scale(); ++i) divisor *= 10;
                BcdMantissa q = b.Mantissa() / divisor;
                const BcdMantissa r = b.Mantissa() % divisor;
                if (r * 2 >= divisor) ++q;
                // The remainder takes the sign of the mantissa, so negative values need their own
                // test: -2.345 gives q = -234 and r = -5, and ends as -2.35.
                if (-r * 2 >= divisor) --q;
                b = Bcd(q, schema.scale);
            }
            // The store keeps only the mantissa, so it must be at the column's own scale: 1.5 at
            // scale 2 becomes 150.
            const auto scaled = b.Rescaled(schema.scale);
            if (!scaled) break;
            // A precision of 0 sets no limit, and zero passes whatever its digit count. With
            // precision 5 and scale 2, 1234.56 needs six digits and is refused.
            if (schema.precision > 0 && scaled->DigitCount() > schema.precision && scaled->Mantissa() != 0) break;
            part.decimal = scaled->Mantissa();
            return part;
        }
        case Storage::Text: {
            part.text = value.ToString();
            // A size of 0 sets no limit. Length is counted in UTF-16 units, so a character outside
            // the basic plane counts as two.
            if (schema.size > 0 && part.text.size() > schema.size) {
                reason = QStringLiteral("text of %1 characters is longer than field '%2' allows (%3)")
                             .arg(part.text.size())
                             .arg(schema.name)
                             .arg(schema.size);
                return std::nullopt;
            }
            return part;
        }
        }
    } catch (const std::exception&) {
    }
    reason = Describe(schema, value);
    return std::nullopt;
}

// Reads only the member of `value` that belongs to the column's storage, so the part must have
// been converted for that same storage.
void AppendConverted(ColumnData& column, const KeyPart& value)
{
    if (value.isNull) return column.AppendNull();
    switch (column.storage) {
    case Storage::Int32:
    case Storage::Int64:
    case Storage::Boolean: return column.AppendInt(value.integer);
    case Storage::Double:
    case Storage::DateTime: return column.AppendDouble(value.real);
    case Storage::Decimal: return column.AppendDecimal(value.decimal);
    case Storage::Text: return column.AppendText(value.text);
    }
}

bool IsUnprefixedXmlName(std::string_view name)
{
    if (name.empty()) return false;
    // Bytes from 0x80 up pass without being decoded, which lets UTF-8 letters through.
    auto start = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; };
    if (!start(static_cast<unsigned char>(name[0]))) return false;
    for (unsigned char c : name) {
        if (!(start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
    }
    return true;
}

// Setting bit 0x20 folds ASCII capitals to small letters, so "XmlData" is refused just like
// "xmldata".
bool IsXmlName(const std::string& name)
{
    // Names starting with "xml" are reserved.
    return IsUnprefixedXmlName(name) &&
           !(name.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l');
}

// The first pass reserves every usable own name before the second invents any. With columns "Order
// No" and "c1", the space rules out the first name; "c1" is already reserved, so the alias becomes
// "c2".
void AssignXmlNames(std::vector<ColumnSchema>& schema)
{
    QSet<QByteArray> used;
    for (ColumnSchema& column : schema) {
        const std::string own = column.name.toStdString();
        column.xmlName = IsXmlName(own) ? own : std::string();
        if (!column.xmlName.empty()) used.insert(QByteArray::fromStdString(column.xmlName));
    }
    int next = 1;
    for (ColumnSchema& column : schema) {
        if (!column.xmlName.empty()) continue;
        std::string alias;
        do {
            alias = "c" + std::to_string(next++);
        } while (used.contains(QByteArray::fromStdString(alias)));
        used.insert(QByteArray::fromStdString(alias));
        column.xmlName = alias;
    }
}
