#include "Bcd.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Built by multiplication because C++ has no 128-bit literals; 10^38 still fits a signed __int128,
// whose top is about 1.7 * 10^38.
constexpr BcdMantissa kMaxMantissa = [] {
    BcdMantissa v = 1;
    for (int i = 0; i < Bcd::MaxPrecision; ++i) v *= 10;
    return v - 1;   // 38 nines: what 38 digits hold
}();

constexpr BcdMantissa PowerOfTen(int exponent)
{
    BcdMantissa v = 1;
    for (int i = 0; i < exponent; ++i) v *= 10;
    return v;
}

BcdMantissa Abs(BcdMantissa v) { return v < 0 ? -v : v; }

// v * 10^k when the result stays within 38 digits.
std::optional<BcdMantissa> ScaleUp(BcdMantissa v, int k)
{
    if (k < 0 || k > Bcd::MaxPrecision) return std::nullopt;
    const BcdMantissa factor = PowerOfTen(k);
    // Compares by division, since the product itself could overflow before it was checked.
    if (v != 0 && Abs(v) > kMaxMantissa / factor) return std::nullopt;
    return v * factor;
}

std::string DigitsOf(BcdMantissa magnitude)
{
    char buffer[48];
    int n = 0;
    // The loop runs at least once, so zero gives "0"; digits come out lowest first and are
    // reversed at the end.
    do {
        buffer[n++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    std::string digits(buffer, buffer + n);
    return std::string(digits.rbegin(), digits.rend());
}

}  // namespace

std::optional<Bcd> Bcd::Parse(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    BcdMantissa mantissa = 0;
    int significant = 0;
    int scale = 0;
    bool anyDigit = false;
    bool inFraction = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !inFraction) {
            inFraction = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        anyDigit = true;
        if (inFraction) {
            if (++scale > MaxScale) return std::nullopt;
        }
        // Leading zeros do not count towards the 38 digits, but those after the point still count
        // towards the scale: 0.005 has 1 significant digit and scale 3.
        if (significant > 0 || c != '0') ++significant;
        if (significant > MaxPrecision) return std::nullopt;
        mantissa = mantissa * 10 + (c - '0');
    }
    if (!anyDigit) return std::nullopt;
    return Bcd(negative ? -mantissa : mantissa, scale);
}

std::optional<Bcd> Bcd::Parse(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    return Parse(std::string_view(latin.constData(), static_cast<size_t>(latin.size())));
}

std::optional<Bcd> Bcd::FromDouble(double value, int scale)
{
    if (!std::isfinite(value) || scale < 0 || scale > MaxScale) return std::nullopt;
    // The largest double has 309 integer digits, so with sign, point and 38 decimals 349
    // characters fit; Parse then refuses what exceeds 38 digits.
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, scale);
    if (result.ec != std::errc()) return std::nullopt;
    return Parse(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

Bcd Bcd::Normalized() const
{
    BcdMantissa m = FMantissa;
    int scale = FScale;
    while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
    }
    if (m == 0) scale = 0;
    return Bcd(m, scale);
}

std::optional<Bcd> Bcd::Rescaled(int scale) const
{
    if (scale < 0 || scale > MaxScale) return std::nullopt;
    if (scale >= FScale) {
        const auto m = ScaleUp(FMantissa, scale - FScale);
        if (!m) return std::nullopt;
        return Bcd(*m, scale);
    }
    const BcdMantissa divisor = PowerOfTen(FScale - scale);
    // 12.340 goes to scale 2 as 12340 / 10 = 1234, but 12.345 leaves remainder 5 and gives
    // nothing; there is no rounding.
    if (FMantissa % divisor != 0) return std::nullopt;
    return Bcd(FMantissa / divisor, scale);
}

bool Bcd::IsInteger() const
{
    return Normalized().Scale() == 0;
}

std::optional<int64_t> Bcd::ToInt64Exact() const
{
    const Bcd n = Normalized();
    if (n.Scale() != 0) return std::nullopt;
    if (n.Mantissa() < std::numeric_limits<int64_t>::min() || n.Mantissa() > std::numeric_limits<int64_t>::max())
        return std::nullopt;
    return static_cast<int64_t>(n.Mantissa());
}

double Bcd::ToDouble() const
{
    const std::string text = ToStdString();
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string Bcd::ToStdString() const
{
    std::string digits = DigitsOf(Abs(FMantissa));
    if (FScale > 0) {
        // Pads so that a digit stands before the point: mantissa 5 at scale 3 becomes 0005, then
        // 0.005.
        if (static_cast<int>(digits.size()) <= FScale) digits.insert(0, static_cast<size_t>(FScale + 1) - digits.size(), '0');
        digits.insert(digits.size() - static_cast<size_t>(FScale), 1, '.');
    }
    if (FMantissa < 0) digits.insert(0, 1, '-');
    return digits;
}

QString Bcd::ToString() const
{
    return QString::fromLatin1(ToStdString());
}

int Bcd::DigitCount() const
{
    return FMantissa == 0 ? 1 : static_cast<int>(DigitsOf(Abs(FMantissa)).size());
}

int Compare(const Bcd& a, const Bcd& b)
{
    // Trailing zeros go first, so 1.50 and 1.5 both arrive as 15 at scale 1 and need no scaling.
    const Bcd x = a.Normalized();
    const Bcd y = b.Normalized();
    BcdMantissa mx = x.Mantissa();
    BcdMantissa my = y.Mantissa();
    if (x.Scale() < y.Scale()) {
        const auto scaled = ScaleUp(mx, y.Scale() - x.Scale());
        if (!scaled) return mx < 0 ? -1 : 1;   // |x| is beyond anything y can hold at its scale
        mx = *scaled;
    } else if (y.Scale() < x.Scale()) {
        const auto scaled = ScaleUp(my, x.Scale() - y.Scale());
        // Here y is the one too large, so its sign gives the opposite answer: a positive y makes a
        // the smaller.
        if (!scaled) return my < 0 ? 1 : -1;
        my = *scaled;
    }
    return mx < my ? -1 : (mx > my ? 1 : 0);
}
