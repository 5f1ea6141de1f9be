/*
 * Implements a tagged value: FType says which member holds the payload, and scalars share one
 * union while text and arrays have members of their own. The To... conversions switch on the tag
 * and throw EVariantError through CannotConvert when no conversion exists. Equality treats the
 * three numeric kinds as one family and otherwise demands equal tags. Hash follows the same rules
 * by reducing numbers to a 64-bit integer where that is exact, and to a double otherwise, so a
 * change to one side must be matched in the other.
 */
#include "Variant.h"

#include "DataErrors.h"
#include "DisplayFormat.h"
#include "HashMix.h"

#include <charconv>
#include <QStringList>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// 2^63 is exact as a double, while the largest int64_t is not. Range tests therefore include the
// lower bound and exclude the upper one.
constexpr double kTwoTo63 = 9223372036854775808.0;

// The integer a double holds exactly, when it is whole and within 64 bits.
std::optional<int64_t> ExactInt64(double value)
{
    // Written as a negated condition so that NaN, which fails every comparison, is turned away
    // too. The cast below is undefined outside this range.
    if (!(value >= -kTwoTo63 && value < kTwoTo63)) return std::nullopt;
    if (std::trunc(value) != value) return std::nullopt;
    return static_cast<int64_t>(value);
}

size_t Mix(uint64_t x) { return static_cast<size_t>(HashMix(x)); }

size_t HashInteger(int64_t value) { return Mix(static_cast<uint64_t>(value)); }

size_t HashDouble(double value)
{
    // A whole double must hash like the integer it equals: 1.0 takes the same path as 1.
    if (const auto exact = ExactInt64(value)) return HashInteger(*exact);   // also folds -0.0 into 0
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The xor keeps a fraction from hashing like the integer that happens to have the same 64
    // bits.
    return Mix(bits ^ 0x9e3779b97f4a7c15ULL);
}

// Mirrors BcdEqualsDouble: a decimal with an exact 64-bit integer hashes as that integer, any
// other as its nearest double. Decimal 0.5 and double 0.5 thus share a hash.
size_t HashBcd(const Bcd& value)
{
    if (const auto exact = value.ToInt64Exact()) return HashInteger(*exact);
    return HashDouble(value.ToDouble());
}

// Compares as integers, because widening `i` to double can round it. 9007199254740993 would become
// 9007199254740992 and falsely equal that double.
bool IntegerEqualsDouble(int64_t i, double d)
{
    const auto exact = ExactInt64(d);
    return exact && *exact == i;
}

bool BcdEqualsDouble(const Bcd& b, double d)
{
    if (b.IsInteger()) {
        if (const auto exact = b.ToInt64Exact()) return IntegerEqualsDouble(*exact, d);
    }
    // Fractions and decimals beyond 64 bits compare through the nearest double, so decimal 0.1
    // equals double 0.1 although the double is not exactly a tenth.
    return b.ToDouble() == d;
}

// Handles all nine pairings of the three numeric kinds; the final false is for other kinds, which
// operator== does not pass in. NaN equals nothing here, itself included.
bool NumbersEqual(const Variant& a, const Variant& b)
{
    const VarType ta = a.Type();
    const VarType tb = b.Type();
    if (ta == VarType::Integer && tb == VarType::Integer) return a.AsIntegerUnchecked() == b.AsIntegerUnchecked();
    if (ta == VarType::Double && tb == VarType::Double) return a.AsDoubleUnchecked() == b.AsDoubleUnchecked();
    if (ta == VarType::Bcd && tb == VarType::Bcd) return a.AsBcdUnchecked() == b.AsBcdUnchecked();
    if (ta == VarType::Integer && tb == VarType::Double) return IntegerEqualsDouble(a.AsIntegerUnchecked(), b.AsDoubleUnchecked());
    if (ta == VarType::Double && tb == VarType::Integer) return IntegerEqualsDouble(b.AsIntegerUnchecked(), a.AsDoubleUnchecked());
    if (ta == VarType::Integer && tb == VarType::Bcd) return Bcd::FromInt64(a.AsIntegerUnchecked()) == b.AsBcdUnchecked();
    if (ta == VarType::Bcd && tb == VarType::Integer) return Bcd::FromInt64(b.AsIntegerUnchecked()) == a.AsBcdUnchecked();
    if (ta == VarType::Bcd && tb == VarType::Double) return BcdEqualsDouble(a.AsBcdUnchecked(), b.AsDoubleUnchecked());
    if (ta == VarType::Double && tb == VarType::Bcd) return BcdEqualsDouble(b.AsBcdUnchecked(), a.AsDoubleUnchecked());
    return false;
}

// Parses independently of the locale, with '.' as the decimal point. std::from_chars takes no
// leading '+', so that is skipped first. The whole text must be used up: "12abc" gives nothing,
// and neither does "1e999", which overflows.
std::optional<double> ParseDouble(const QString& text)
{
    const QByteArray latin = text.trimmed().toLatin1();
    double value = 0;
    const char* begin = latin.constData();
    const char* end = begin + latin.size();
    if (begin != end && *begin == '+') ++begin;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end || latin.isEmpty()) return std::nullopt;
    return value;
}

// Being noreturn, it lets the conversions below end a case with this call and no return value.
[[noreturn]] void CannotConvert(const Variant& value, const char* target)
{
    throw EVariantError(QStringLiteral("Could not convert variant of value '%1' into type %2")
                            .arg(value.ToString(), QString::fromLatin1(target)));
}

const std::vector<Variant>& EmptyElements()
{
    static const std::vector<Variant> empty;
    return empty;
}

}  // namespace

Variant::Variant(bool value) : FType(VarType::Boolean) { FBool = value; }
Variant::Variant(int value) : FType(VarType::Integer) { FInt = value; }
Variant::Variant(unsigned value) : FType(VarType::Integer) { FInt = value; }
Variant::Variant(long value) : FType(VarType::Integer) { FInt = value; }
Variant::Variant(long long value) : FType(VarType::Integer) { FInt = value; }
Variant::Variant(unsigned long value) : Variant(static_cast<unsigned long long>(value)) {}
Variant::Variant(unsigned long long value)
{
    // Above the signed range the value is rounded to the nearest double: 18446744073709551615 is
    // kept as 18446744073709551616.
    if (value <= static_cast<unsigned long long>(std::numeric_limits<int64_t>::max())) {
        FType = VarType::Integer;
        FInt = static_cast<int64_t>(value);
    } else {
        FType = VarType::Double;
        FDouble = static_cast<double>(value);
    }
}
Variant::Variant(double value) : FType(VarType::Double) { FDouble = value; }
// The mantissa goes into the shared union and the scale beside it; AsBcdUnchecked puts the two
// together again.
Variant::Variant(const Bcd& value) : FType(VarType::Bcd), FScale(static_cast<int8_t>(value.Scale()))
{
    FMantissa = value.Mantissa();
}
Variant::Variant(const QString& value) : FType(VarType::String), FString(value) {}
// Without this overload a string literal would choose the bool constructor, because a pointer
// converts to bool ahead of any conversion to a class.
Variant::Variant(const char* utf8) : FType(VarType::String), FString(QString::fromUtf8(utf8)) {}
Variant::Variant(const char16_t* text) : FType(VarType::String), FString(QString::fromUtf16(text)) {}
Variant::Variant(std::vector<Variant> elements)
    : FType(VarType::Array), FArray(std::make_shared<std::vector<Variant>>(std::move(elements)))
{
}

Variant Variant::Null()
{
    Variant v;
    v.FType = VarType::Null;
    return v;
}

// The day number sits in the same member as a Double, so only FType tells the two apart.
Variant Variant::FromDateTime(double dayNumber)
{
    Variant v;
    v.FType = VarType::DateTime;
    v.FDouble = dayNumber;
    return v;
}

bool Variant::IsNumeric() const
{
    return FType == VarType::Integer || FType == VarType::Double || FType == VarType::Bcd;
}

int Variant::ArrayLength() const
{
    return FType == VarType::Array ? static_cast<int>(FArray->size()) : 0;
}

const Variant& Variant::operator[](int index) const
{
    // ArrayLength is 0 for anything but an array, so this test also keeps FArray from being
    // dereferenced when it is not set.
    if (index < 0 || index >= ArrayLength())
        throw EVariantError(QStringLiteral("Variant array index %1 out of bounds").arg(index));
    return (*FArray)[static_cast<size_t>(index)];
}

void Variant::SetElement(int index, Variant value)
{
    if (index < 0 || index >= ArrayLength())
        throw EVariantError(QStringLiteral("Variant array index %1 out of bounds").arg(index));
    // Copies of a Variant share their elements, so a shared vector is cloned before it is written
    // to. This also covers storing a copy of the array in itself: `value` then holds a second
    // reference, and the clone prevents a cycle.
    if (FArray.use_count() > 1) FArray = std::make_shared<std::vector<Variant>>(*FArray);
    (*FArray)[static_cast<size_t>(index)] = std::move(value);
}

const std::vector<Variant>& Variant::Elements() const
{
    return FType == VarType::Array ? *FArray : EmptyElements();
}

QString Variant::ToString() const
{
    switch (FType) {
    case VarType::Unassigned:
    case VarType::Null:
        return QString();
    case VarType::Boolean:
        return FBool ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Integer:
        return QString::number(FInt);
    case VarType::Double:
        return FloatToStr(FDouble);
    case VarType::Bcd:
        return FormatBcd(QString(), AsBcdUnchecked());
    case VarType::String:
        return FString;
    case VarType::DateTime:
        return DefaultDateTimeText(FDouble);
    case VarType::Array: {
        QStringList parts;
        // Nested arrays recurse and keep their own brackets, as in [1, [2, 3]].
        for (const Variant& e : *FArray) parts << e.ToString();
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    }
    return QString();
}

int64_t Variant::ToInt64() const
{
    switch (FType) {
    case VarType::Boolean:
        return FBool ? 1 : 0;
    case VarType::Integer:
        return FInt;
    case VarType::Double:
    case VarType::DateTime:
        // Doubles just beyond 2^63 in size lie 2048 apart, so -2^63 - 1025 rounds to -2^63 - 2048.
        // With the strict comparison, the lowest double let through is -2^63 itself. NaN fails
        // both tests and throws.
        if (!(FDouble > -kTwoTo63 - 1025 && FDouble < kTwoTo63)) CannotConvert(*this, "Int64");
        return static_cast<int64_t>(FDouble);
    case VarType::Bcd: {
        const Bcd b = AsBcdUnchecked();
        // Dividing the mantissa by ten to the scale drops the fraction toward zero: 2.75 is 275 /
        // 100 = 2, and -2.75 gives -2.
        const auto whole = Bcd(b.Mantissa() / [&] {
            BcdMantissa p = 1;
            for (int i = 0; i < b.Scale(); ++i) p *= 10;
            return p;
        }(), 0).ToInt64Exact();
        if (!whole) CannotConvert(*this, "Int64");
        return *whole;
    }
    case VarType::String: {
        const QString t = FString.trimmed();
        bool ok = false;
        // Plain integers are read first, since a double would lose digits beyond 2^53. Texts such
        // as "2.9" or "1e3" fail here and go through ParseDouble, giving 2 and 1000.
        const qlonglong v = t.toLongLong(&ok);
        if (ok) return v;
        if (const auto d = ParseDouble(t)) return Variant(*d).ToInt64();
        CannotConvert(*this, "Int64");
    }
    default:
        CannotConvert(*this, "Int64");
    }
}

int Variant::ToInt() const
{
    const int64_t v = ToInt64();
    // The range is checked at 64 bits, before narrowing could change the value.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) CannotConvert(*this, "Integer");
    return static_cast<int>(v);
}

// A DateTime yields its day number. An Integer beyond 2^53 may be rounded.
double Variant::ToDouble() const
{
    switch (FType) {
    case VarType::Boolean:
        return FBool ? 1.0 : 0.0;
    case VarType::Integer:
        return static_cast<double>(FInt);
    case VarType::Double:
    case VarType::DateTime:
        return FDouble;
    case VarType::Bcd:
        return AsBcdUnchecked().ToDouble();
    case VarType::String:
        if (const auto d = ParseDouble(FString)) return *d;
        CannotConvert(*this, "Double");
    default:
        CannotConvert(*this, "Double");
    }
}

bool Variant::ToBool() const
{
    switch (FType) {
    case VarType::Boolean:
        return FBool;
    case VarType::Integer:
        return FInt != 0;
    case VarType::Double:
        return FDouble != 0;
    case VarType::Bcd:
        // A zero mantissa is zero at any scale, so FScale need not be looked at.
        return FMantissa != 0;
    case VarType::String: {
        const QString t = FString.trimmed();
        if (t.compare(u"true", Qt::CaseInsensitive) == 0) return true;
        if (t.compare(u"false", Qt::CaseInsensitive) == 0) return false;
        // Numeric text follows the number rule: "0.0" is false and "2" is true, while "yes"
        // throws.
        if (const auto d = ParseDouble(t)) return *d != 0;
        CannotConvert(*this, "Boolean");
    }
    default:
        CannotConvert(*this, "Boolean");
    }
}

Bcd Variant::ToBcd() const
{
    switch (FType) {
    case VarType::Boolean:
        return Bcd::FromInt64(FBool ? 1 : 0);
    case VarType::Integer:
        return Bcd::FromInt64(FInt);
    case VarType::Bcd:
        return AsBcdUnchecked();
    case VarType::Double: {
        // The shortest text that reads back as this double gives the decimal a person expects.
        char buffer[64];
        // Fixed notation avoids an exponent, and 0.1 gives "0.1" instead of its long binary
        // expansion. A double such as 1e300 needs more digits than the buffer holds, so it ends in
        // the exception below.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, FDouble, std::chars_format::fixed);
        if (r.ec == std::errc()) {
            if (const auto b = Bcd::Parse(std::string_view(buffer, static_cast<size_t>(r.ptr - buffer)))) return *b;
        }
        CannotConvert(*this, "BCD");
    }
    case VarType::String:
        if (const auto b = Bcd::Parse(FString.trimmed())) return *b;
        CannotConvert(*this, "BCD");
    default:
        CannotConvert(*this, "BCD");
    }
}

bool operator==(const Variant& a, const Variant& b)
{
    // Must come before the comparison of tags, which would make 1 and 1.0 unequal.
    if (a.IsNumeric() && b.IsNumeric()) return NumbersEqual(a, b);
    if (a.FType != b.FType) return false;
    switch (a.FType) {
    case VarType::Unassigned:
    case VarType::Null:
        return true;
    case VarType::Boolean:
        return a.FBool == b.FBool;
    case VarType::String:
        return a.FString == b.FString;
    case VarType::DateTime:
        return a.FDouble == b.FDouble;
    case VarType::Array:
        // Shared storage settles the question without walking the elements. Otherwise they are
        // compared with this same operator, so [1] equals [1.0].
        return a.FArray == b.FArray || *a.FArray == *b.FArray;
    default:
        return false;
    }
}

size_t Variant::Hash() const
{
    switch (FType) {
    case VarType::Unassigned:
        return 0x51ed270b;
    case VarType::Null:
        return 0x2545f491;
    case VarType::Boolean:
        return Mix(FBool ? 0xb5ad4eceda1ce2a9ULL : 0x7c0e3e1b25b4f4c3ULL);
    case VarType::Integer:
        return HashInteger(FInt);
    case VarType::Double:
        return HashDouble(FDouble);
    case VarType::Bcd:
        return HashBcd(AsBcdUnchecked());
    case VarType::String:
        return ::qHash(FString, 0x3c6ef372);
    case VarType::DateTime:
        // Sets a date apart from the plain number with the same value, which it never equals.
        return HashDouble(FDouble) ^ 0x6a09e667f3bcc909ULL;
    case VarType::Array: {
        size_t h = 0x9e3779b9 + FArray->size();
        // The running hash is shifted into each step, so the order of elements counts. Element
        // hashes already agree across numeric kinds, which keeps [1] and [1.0] on the same hash.
        for (const Variant& e : *FArray) h ^= e.Hash() + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
    }
    return 0;
}

Variant VarArrayOf(std::initializer_list<Variant> values)
{
    // The elements of an initializer list are const and have to be copied; the overload below can
    // move its vector instead.
    return Variant(std::vector<Variant>(values));
}

Variant VarArrayOf(std::vector<Variant> values)
{
    return Variant(std::move(values));
}
