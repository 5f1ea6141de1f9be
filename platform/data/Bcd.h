// Exact decimal numbers: a 128-bit mantissa and a decimal scale (value = mantissa / 10^scale).
#pragma once

#include "DataExport.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

using BcdMantissa = __int128;

// An exact decimal value as record sets store numeric and currency columns.
class VQ_DATA_EXPORT Bcd {
public:
    static constexpr int MaxPrecision = 38;   // decimal digits a mantissa can hold
    static constexpr int MaxScale = 38;

    constexpr Bcd() = default;
    constexpr Bcd(BcdMantissa mantissa, int scale) : FMantissa(mantissa), FScale(static_cast<int8_t>(scale)) {}
    static Bcd FromInt64(int64_t value) { return Bcd(value, 0); }

    // Parses plain decimal text ("-12.340", "+5", ".5"); no exponent, no group separators.
    static std::optional<Bcd> Parse(std::string_view text);
    static std::optional<Bcd> Parse(const QString& text);
    static std::optional<Bcd> Parse(const char* text) { return Parse(std::string_view(text)); }
    static std::optional<Bcd> Parse(const std::string& text) { return Parse(std::string_view(text)); }
    // The nearest value with at most `scale` decimals (for doubles turned into decimals).
    static std::optional<Bcd> FromDouble(double value, int scale);

    BcdMantissa Mantissa() const { return FMantissa; }
    int Scale() const { return FScale; }

    // Same value with trailing fraction zeros removed (1.500 -> 1.5, 2.00 -> 2).
    Bcd Normalized() const;
    // Same value at a larger or smaller scale; nullopt when digits would be lost or overflow.
    std::optional<Bcd> Rescaled(int scale) const;
    bool IsInteger() const;
    // The integer value when it is whole and fits 64 bits.
    std::optional<int64_t> ToInt64Exact() const;
    double ToDouble() const;
    // Plain text with exactly Scale() decimals ("-12.340").
    QString ToString() const;
    std::string ToStdString() const;
    // Number of significant digits of the mantissa.
    int DigitCount() const;

    // Exact comparison of values, whatever the scales.
    friend VQ_DATA_EXPORT int Compare(const Bcd& a, const Bcd& b);
    friend bool operator==(const Bcd& a, const Bcd& b) { return Compare(a, b) == 0; }

private:
    BcdMantissa FMantissa = 0;
    int8_t FScale = 0;
};
