// Variant: the value type of fields, keys and node IDs (unassigned, Null, Boolean, integer,
// double, exact decimal, text, date-time, array).
#pragma once

#include "Bcd.h"
#include "DataExport.h"

#include <QHashFunctions>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

// The kinds of value a Variant holds.
enum class VarType : uint8_t {
    Unassigned,   // never given a value
    Null,         // the database's missing value
    Boolean,
    Integer,      // 64-bit signed
    Double,
    Bcd,          // exact decimal with scale
    String,       // QString
    DateTime,     // day number of the OLE Automation date (day 0 = 1899-12-30, fraction = time)
    Array         // elements are Variants, lower bound 0
};

// A value of one of the VarType kinds. Copies are cheap (texts and arrays are shared).
//
// Equality: numbers (Integer, Double, Bcd) compare by value across kinds, so 1 == 1.0 ==
// Bcd 1.00; Bcd against Double compares the decimal's nearest double. Texts compare exactly
// (case-sensitive). Boolean equals only Boolean, DateTime only DateTime. Null equals Null and
// Unassigned equals Unassigned (so a list can find a Null key), but Null never equals
// Unassigned nor any other value. Arrays are equal when their lengths and elements are.
// qHash/std::hash agree with ==.
class VQ_DATA_EXPORT Variant {
public:
    Variant() = default;                       // Unassigned
    Variant(bool value);
    Variant(int value);
    Variant(unsigned value);
    Variant(long value);
    Variant(long long value);
    Variant(unsigned long value);
    Variant(unsigned long long value);         // values above INT64_MAX become Double
    Variant(double value);
    Variant(const Bcd& value);
    Variant(const QString& value);
    Variant(const char* utf8);
    Variant(const char16_t* text);
    Variant(std::vector<Variant> elements);    // an Array

    static Variant Null();
    static Variant Unassigned() { return Variant(); }
    static Variant FromDateTime(double dayNumber);
    static Variant FromArray(std::vector<Variant> elements) { return Variant(std::move(elements)); }

    VarType Type() const { return FType; }
    bool IsUnassigned() const { return FType == VarType::Unassigned; }
    bool IsNull() const { return FType == VarType::Null; }
    // Unassigned or Null: no value at all.
    bool IsEmptyOrNull() const { return FType == VarType::Unassigned || FType == VarType::Null; }
    bool IsArray() const { return FType == VarType::Array; }
    // Integer, Double or Bcd.
    bool IsNumeric() const;

    // Arrays: element count (0 when not an array), element access (lower bound 0).
    int ArrayLength() const;
    int ArrayLowBound() const { return 0; }
    int ArrayHighBound() const { return ArrayLength() - 1; }
    const Variant& operator[](int index) const;   // throws EVariantError when out of range
    void SetElement(int index, Variant value);    // copy-on-write; throws when out of range
    const std::vector<Variant>& Elements() const; // empty vector when not an array

    // The text a display shows: "" for Null/Unassigned, "True"/"False", integers in decimal,
    // doubles with up to 15 significant digits, decimals without trailing fraction zeros,
    // date-times as 'yyyy-mm-dd' (whole days) or 'yyyy-mm-dd hh:mm:ss', arrays as their
    // elements joined by ", " in brackets.
    QString ToString() const;
    // Conversions; throw EVariantError when the value cannot be converted (Null, a text that
    // is no number, an array, a fractional number to an integer is truncated toward zero).
    int64_t ToInt64() const;
    int ToInt() const;
    double ToDouble() const;
    bool ToBool() const;
    Bcd ToBcd() const;
    // Raw payloads; only meaningful for the matching Type().
    bool AsBoolUnchecked() const { return FBool; }
    int64_t AsIntegerUnchecked() const { return FInt; }
    double AsDoubleUnchecked() const { return FDouble; }       // Double and DateTime
    Bcd AsBcdUnchecked() const { return Bcd(FMantissa, FScale); }
    const QString& AsStringUnchecked() const { return FString; } // empty text unless String

    friend VQ_DATA_EXPORT bool operator==(const Variant& a, const Variant& b);
    friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }
    // A hash that agrees with ==.
    size_t Hash() const;

private:
    VarType FType = VarType::Unassigned;
    int8_t FScale = 0;   // of a Bcd
    union {
        bool FBool;
        int64_t FInt;
        double FDouble;
        BcdMantissa FMantissa = 0;
    };
    QString FString;
    std::shared_ptr<std::vector<Variant>> FArray;
};

// A Variant array (lower bound 0) of the given values, in order.
VQ_DATA_EXPORT Variant VarArrayOf(std::initializer_list<Variant> values);
VQ_DATA_EXPORT Variant VarArrayOf(std::vector<Variant> values);
// Number of elements of an array variant, 0 for any other.
inline int ArrayLength(const Variant& value) { return value.ArrayLength(); }

inline size_t qHash(const Variant& value, size_t seed = 0) { return value.Hash() ^ seed; }

template <>
struct std::hash<Variant> {
    size_t operator()(const Variant& value) const noexcept { return value.Hash(); }
};
