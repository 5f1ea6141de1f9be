/*
 * Writes numbers and OLE day numbers as display text under format strings. Numbers first become
 * DecimalDigits, from a Bcd exactly or from a double at 15 significant digits; FormatDigits then
 * picks a format section, ParseSection turns it into a NumberLayout, and Render rounds and
 * assembles the text. Date formats are parsed once into the pieces of a PreparedDateTimeFormat,
 * which WriteTo plays back into a buffer for each decoded day number. Its constructor also
 * collects the greatest length and the possible characters, which Format and CanHold rely on.
 */
#include "DisplayFormat.h"

#include "OleDate.h"

#include <QStringList>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// An exact decimal as digit strings: sign, integer digits (no leading zeros; "" for 0), fraction digits.
struct DecimalDigits {
    bool negative = false;
    std::string integer;
    std::string fraction;
};

// Zero ends up as an empty string, so a format with only # before the point shows 0.5 as .5;
// Render and GeneralText put back the zeros they need.
void StripLeadingZeros(std::string& digits)
{
    size_t i = 0;
    while (i < digits.size() && digits[i] == '0') ++i;
    digits.erase(0, i);
}

DecimalDigits DigitsOfBcd(const Bcd& value)
{
    DecimalDigits d;
    std::string text = value.ToStdString();
    if (!text.empty() && text[0] == '-') {
        d.negative = true;
        text.erase(0, 1);
    }
    const size_t dot = text.find('.');
    d.integer = text.substr(0, dot);
    if (dot != std::string::npos) d.fraction = text.substr(dot + 1);
    StripLeadingZeros(d.integer);
    return d;
}

// 15 significant digits, as the general format shows doubles.
DecimalDigits DigitsOfDouble(double value)
{
    DecimalDigits d;
    // NaN and infinities come out as zero here, so callers must handle them before; FormatFloat
    // does.
    if (value == 0 || !std::isfinite(value)) return d;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    std::string text(buffer);
    if (text[0] == '-') {
        d.negative = true;
        text.erase(0, 1);
    }
    const size_t e = text.find('e');
    const int exponent = std::stoi(text.substr(e + 1));
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);   // 15 digits, point after the first
    const int pointAt = exponent + 1;                                  // digits before the point
    // Places the point by the exponent: 0.00125 prints as 1.25...e-03, so pointAt is -2 and two
    // zeros go in front of the digits; 1234.5 has pointAt 4 and splits after its fourth digit.
    if (pointAt <= 0) {
        d.fraction = std::string(static_cast<size_t>(-pointAt), '0') + digits;
    } else if (pointAt >= static_cast<int>(digits.size())) {
        d.integer = digits + std::string(static_cast<size_t>(pointAt) - digits.size(), '0');
    } else {
        d.integer = digits.substr(0, static_cast<size_t>(pointAt));
        d.fraction = digits.substr(static_cast<size_t>(pointAt));
    }
    StripLeadingZeros(d.integer);
    return d;
}

// Rounds to `places` fraction digits, half away from zero.
void RoundTo(DecimalDigits& d, int places)
{
    if (static_cast<int>(d.fraction.size()) <= places) return;
    const bool up = d.fraction[static_cast<size_t>(places)] >= '5';
    d.fraction.resize(static_cast<size_t>(places));
    if (!up) return;
    // The extra leading 0 catches a carry out of the top digit: 9.996 at 2 places becomes 0999,
    // then 1000, which splits into 10 and 00.
    std::string all = "0" + d.integer + d.fraction;
    for (size_t i = all.size(); i-- > 0;) {
        if (all[i] == '9') {
            all[i] = '0';
        } else {
            ++all[i];
            break;
        }
    }
    d.integer = all.substr(0, all.size() - d.fraction.size());
    d.fraction = all.substr(all.size() - d.fraction.size());
    StripLeadingZeros(d.integer);
}

// The sign plays no part, so a negative value rounded to nothing counts as zero and Render drops
// its minus.
bool IsZero(const DecimalDigits& d)
{
    return d.integer.empty() && d.fraction.find_first_not_of('0') == std::string::npos;
}

// Quote marks stay in the section text because ParseSection needs them; a semicolon between them
// does not split. The result has at least one section, even for an empty format, so sections[0] is
// always there.
QStringList SplitSections(const QString& format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// One section of a number format, laid out around its digit placeholders.
struct NumberLayout {
    QString prefix, suffix;
    int minInteger = 0;      // integer digits always shown
    int maxDecimals = 0;     // decimals shown at most
    int minDecimals = 0;     // decimals always shown
    bool thousands = false;
    bool hasPlaceholder = false;
};

// Reads a section left to right, with 0 and # as digit places. For #,#00.0# the layout asks for at
// least 2 integer digits, 1 to 2 decimals and grouping by thousands.
NumberLayout ParseSection(const QString& section)
{
    NumberLayout layout;
    bool afterPoint = false;
    bool seenPlaceholder = false;
    int integerPlaceholdersFromFirstZero = -1;
    QString pendingLiteral;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else pendingLiteral += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (!seenPlaceholder) layout.prefix = pendingLiteral;
            seenPlaceholder = true;
            pendingLiteral.clear();
            if (afterPoint) {
                ++layout.maxDecimals;
                // Decimals are fixed up to the last 0, so 0.0#0 always shows 3.
                if (c == u'0') layout.minDecimals = layout.maxDecimals;
            } else if (c == u'0' && integerPlaceholdersFromFirstZero < 0) {
                // Counting starts at the first 0 and includes every later integer place, # too:
                // 0## asks for 3 integer digits, ##0 for 1.
                integerPlaceholdersFromFirstZero = 1;
            } else if (integerPlaceholdersFromFirstZero >= 0) {
                ++integerPlaceholdersFromFirstZero;
            }
        } else if (c == u'.' && !afterPoint) {
            if (!seenPlaceholder) layout.prefix = pendingLiteral, pendingLiteral.clear();
            seenPlaceholder = true;
            afterPoint = true;
        } else if (c == u',' && seenPlaceholder && !afterPoint) {
            layout.thousands = true;
        } else if (c == u',' && !seenPlaceholder) {
            layout.thousands = true;
        } else {
            pendingLiteral += c;
        }
    }
    layout.hasPlaceholder = seenPlaceholder;
    if (seenPlaceholder) layout.suffix = pendingLiteral;
    else layout.prefix = pendingLiteral;
    layout.minInteger = std::max(0, integerPlaceholdersFromFirstZero);
    return layout;
}

QString Render(const NumberLayout& layout, DecimalDigits d, bool withSign)
{
    if (!layout.hasPlaceholder) return (withSign ? QStringLiteral("-") : QString()) + layout.prefix;
    // Rounding comes first, since a carry can lengthen the integer part and the sign test below
    // must see the rounded digits.
    RoundTo(d, layout.maxDecimals);
    std::string fraction = d.fraction;
    // Fills the decimals up to the most, then drops zeros down to the least: 2.5 under 0.0##
    // becomes 500 and then 5.
    fraction.resize(static_cast<size_t>(layout.maxDecimals), '0');
    while (static_cast<int>(fraction.size()) > layout.minDecimals && fraction.back() == '0') fraction.pop_back();
    std::string integer = d.integer;
    if (static_cast<int>(integer.size()) < layout.minInteger)
        integer.insert(0, static_cast<size_t>(layout.minInteger) - integer.size(), '0');
    if (layout.thousands) {
        // Goes from right to left so that the positions still to come stay valid: 1234567 gets
        // commas at 4 and then 1, giving 1,234,567. Zeros filled in above are grouped as well.
        for (int i = static_cast<int>(integer.size()) - 3; i > 0; i -= 3) integer.insert(static_cast<size_t>(i), 1, ',');
    }
    QString text;
    // -0.004 under 0.00 shows 0.00, without a minus.
    if (withSign && !IsZero(d)) text += u'-';
    text += layout.prefix;
    text += QString::fromLatin1(integer);
    if (!fraction.empty()) text += u'.' + QString::fromLatin1(fraction);
    text += layout.suffix;
    return text;
}

// Serves a Bcd with an empty format: nothing is rounded, and only trailing fraction zeros go, so
// 1.50 shows 1.5.
QString GeneralText(const DecimalDigits& source)
{
    DecimalDigits d = source;
    while (!d.fraction.empty() && d.fraction.back() == '0') d.fraction.pop_back();
    QString text;
    if (d.negative && !IsZero(d)) text += u'-';
    text += d.integer.empty() ? QStringLiteral("0") : QString::fromLatin1(d.integer);
    if (!d.fraction.empty()) text += u'.' + QString::fromLatin1(d.fraction);
    return text;
}

QString FormatDigits(const QString& format, const DecimalDigits& d, bool (*isZero)(const DecimalDigits&))
{
    const QStringList sections = SplitSections(format);
    const NumberLayout positive = ParseSection(sections[0]);
    // Zero and sign are judged on the value rounded the way the first section shows it.
    DecimalDigits rounded = d;
    RoundTo(rounded, positive.maxDecimals);
    // With three sections, a value that rounds to zero takes the third: 0.001 under
    // 0.00;(0.00);nil shows nil.
    if (sections.size() >= 3 && !sections[2].isEmpty() && isZero(rounded))
        return Render(ParseSection(sections[2]), DecimalDigits(), false);
    if (d.negative && sections.size() >= 2 && !sections[1].isEmpty()) {
        DecimalDigits magnitude = d;
        magnitude.negative = false;
        // The negative section carries its own sign, such as brackets, so the magnitude goes in
        // without one: -5 under 0.00;(0.00) shows (5.00). An empty second section falls through to
        // the first with a minus.
        return Render(ParseSection(sections[1]), magnitude, false);
    }
    return Render(positive, d, d.negative);
}

const char* const kMonthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December"};
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

QString Pad(int value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

int CountRun(const QString& format, int at, QChar c)
{
    int n = 0;
    while (at + n < format.size() && format[at + n].toLower() == c) ++n;
    return n;
}

}  // namespace

QString FloatToStr(double value)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string text(buffer);
    const size_t e = text.find('e');
    if (e == std::string::npos) return QString::fromLatin1(text);
    std::string mantissa = text.substr(0, e);
    // Reading the exponent as a number drops its plus sign and leading zeros: 1.5e-07 becomes
    // 1.5E-7 and 1e+20 becomes 1E20.
    const int exponent = std::stoi(text.substr(e + 1));
    return QString::fromLatin1(mantissa) + u'E' + QString::number(exponent);
}

QString FormatFloat(const QString& format, double value)
{
    if (format.isEmpty() || !std::isfinite(value)) return FloatToStr(value);
    return FormatDigits(format, DigitsOfDouble(value), IsZero);
}

QString FormatBcd(const QString& format, const Bcd& value)
{
    const DecimalDigits d = DigitsOfBcd(value);
    if (format.isEmpty()) return GeneralText(d);
    return FormatDigits(format, d, IsZero);
}

QString DefaultDateTimeText(double dayNumber)
{
    const auto parts = DecodeOleDate(dayNumber);
    if (!parts) return FloatToStr(dayNumber);
    const bool wholeDay = parts->hour == 0 && parts->minute == 0 && parts->second == 0 && parts->millisecond == 0;
    static const PreparedDateTimeFormat day(QStringLiteral("yyyy-mm-dd"));
    static const PreparedDateTimeFormat dayAndTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    return (wholeDay ? day : dayAndTime).Format(dayNumber);
}

// One piece of a prepared date-time format: a literal text, or a part of the date-time.
struct PreparedDateTimeFormat::Piece {
    enum Kind : uint8_t { Literal, Year, Month, MonthName, Day, DayName, Hour, Minute, Second, Millisecond, AmPm, AP };
    Kind kind = Literal;
    int width = 1;   // digits (1: as many as the number has), or for names: 3 = abbreviated, 4 = full
    QString text;    // of a literal
};

PreparedDateTimeFormat::PreparedDateTimeFormat(const QString& format)
{
    // What an undecodable day number shows instead (FloatToStr), and the digits.
    FCharacters = QStringLiteral("0123456789.-+ENAIF");
    // An empty format leaves FPieces empty, which FormatTo reads as the default layouts.
    // FMaxLength keeps its initial value on this path and must cover the 19 characters of
    // yyyy-mm-dd hh:nn:ss.
    if (format.isEmpty()) {
        FCharacters += QStringLiteral(" :");
        return;
    }
    bool afterHour = false;
    FMaxLength = 0;
    // Adds the most characters each part can write, because Format sizes its buffer by the sum:
    // September and Wednesday both have 9 letters, and an unpadded month can still take 2 digits.
    const auto add = [this](Piece::Kind kind, int width) {
        FPieces.push_back(Piece{kind, width, QString()});
        switch (kind) {
        case Piece::Year: FMaxLength += 4; break;
        case Piece::MonthName:
        case Piece::DayName: FMaxLength += 9; break;
        case Piece::Millisecond: FMaxLength += 3; break;
        default: FMaxLength += 2; break;
        }
        FUsesWeekDay = FUsesWeekDay || kind == Piece::DayName;
    };
    const auto literal = [this](const QString& text) {
        if (!FPieces.empty() && FPieces.back().kind == Piece::Literal) FPieces.back().text += text;
        else FPieces.push_back(Piece{Piece::Literal, 1, text});
        FCharacters += text;
        FMaxLength += text.size();
    };
    bool names = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i];
        const QChar lower = c.toLower();
        if (c == u'"' || c == u'\'') {
            // A quote that is never closed takes the rest of the format as literal text.
            const int end = format.indexOf(c, i + 1);
            literal(format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1));
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        // The markers are looked for before single letters, or the m of am/pm would be read as a
        // month or minute.
        if (format.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0) {
            add(Piece::AmPm, 1);
            FCharacters += QStringLiteral("ampm");
            i += 5;
            continue;
        }
        if (format.mid(i, 3).compare(u"a/p", Qt::CaseInsensitive) == 0) {
            add(Piece::AP, 1);
            FCharacters += QStringLiteral("ap");
            i += 3;
            continue;
        }
        const int run = CountRun(format, i, lower);
        if (lower == u'y') {
            add(Piece::Year, run <= 2 ? 2 : 4);
            afterHour = false;
        } else if (lower == u'm' && afterHour && run <= 2) {
            // An m run of one or two letters after an hour means minutes; literals in between do
            // not reset afterHour. In hh:mm the mm is minutes, while in yyyy-mm it is the month.
            add(Piece::Minute, run);
            afterHour = false;
        } else if (lower == u'm') {
            if (run >= 3) names = true;
            add(run >= 3 ? Piece::MonthName : Piece::Month, run >= 4 ? 4 : run);
            afterHour = false;
        } else if (lower == u'd') {
            if (run >= 3) names = true;
            add(run >= 3 ? Piece::DayName : Piece::Day, run >= 4 ? 4 : run);
            afterHour = false;
        } else if (lower == u'h') {
            add(Piece::Hour, run >= 2 ? 2 : 1);
            afterHour = true;
        } else if (lower == u'n') {
            add(Piece::Minute, run >= 2 ? 2 : 1);
            afterHour = false;
        } else if (lower == u's') {
            add(Piece::Second, run >= 2 ? 2 : 1);
            afterHour = false;
        } else if (lower == u'z') {
            add(Piece::Millisecond, run >= 3 ? 3 : 1);
            afterHour = false;
        } else {
            literal(QString(run, c));
        }
        i += run;
    }
    if (names) {
        // Whole names go in even for abbreviated forms, so CanHold may accept more than the format
        // can show.
        for (const char* name : kMonthNames) FCharacters += QLatin1String(name);
        for (const char* name : kDayNames) FCharacters += QLatin1String(name);
    }
}

// Defined here because copying and destroying the pieces needs the full definition of Piece above.
PreparedDateTimeFormat::~PreparedDateTimeFormat() = default;
PreparedDateTimeFormat::PreparedDateTimeFormat(const PreparedDateTimeFormat&) = default;
PreparedDateTimeFormat& PreparedDateTimeFormat::operator=(const PreparedDateTimeFormat&) = default;

namespace {

// Writes at least width digits, more when the number needs them: 7 at width 2 gives 07, 12 at
// width 1 gives 12. value must not be negative. Returns the place after the last digit.
char16_t* PutNumber(char16_t* out, int value, int width)
{
    char16_t digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 12);
    for (int i = n; i < width; ++i) *out++ = u'0';
    while (n > 0) *out++ = digits[--n];
    return out;
}

// Stops at the end of the text or after length characters, whichever comes first, so 64 means a
// whole name and 3 its abbreviation.
char16_t* PutLatin1(char16_t* out, const char* text, qsizetype length)
{
    for (qsizetype i = 0; i < length && text[i]; ++i) *out++ = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    return out;
}

}  // namespace

// out must have room for FMaxLength characters; no terminating zero is written, and the result is
// the number of characters.
qsizetype PreparedDateTimeFormat::WriteTo(char16_t* out, const DateTimeParts& p) const
{
    char16_t* const start = out;
    // The remainder is negative for days before the epoch, so 7 is added, and 6 makes day 0 index
    // 6 in kDayNames. Day 1 gives (1 + 7 + 6) % 7 = 0, Sunday; day -1 gives 12 % 7 = 5, Friday.
    const int weekDay =
        FUsesWeekDay ? static_cast<int>(((DaysFromOleEpoch(p.year, p.month, p.day) % 7) + 7 + 6) % 7) : 0;   // 1899-12-30 was a Saturday
    for (const Piece& piece : FPieces) {
        switch (piece.kind) {
        case Piece::Literal:
            std::copy(piece.text.utf16(), piece.text.utf16() + piece.text.size(), out);
            out += piece.text.size();
            break;
        case Piece::Year: out = PutNumber(out, piece.width == 2 ? p.year % 100 : p.year, piece.width); break;
        case Piece::Month: out = PutNumber(out, p.month, piece.width); break;
        case Piece::MonthName: out = PutLatin1(out, kMonthNames[p.month - 1], piece.width == 4 ? 64 : 3); break;
        case Piece::Day: out = PutNumber(out, p.day, piece.width); break;
        case Piece::DayName: out = PutLatin1(out, kDayNames[weekDay], piece.width == 4 ? 64 : 3); break;
        case Piece::Hour: out = PutNumber(out, p.hour, piece.width); break;
        case Piece::Minute: out = PutNumber(out, p.minute, piece.width); break;
        case Piece::Second: out = PutNumber(out, p.second, piece.width); break;
        case Piece::Millisecond: out = PutNumber(out, p.millisecond, piece.width); break;
        case Piece::AmPm: out = PutLatin1(out, p.hour < 12 ? "am" : "pm", 2); break;
        case Piece::AP: *out++ = p.hour < 12 ? u'a' : u'p'; break;
        }
    }
    return out - start;
}

qsizetype PreparedDateTimeFormat::FormatTo(double dayNumber, char16_t* out) const
{
    const auto decoded = DecodeOleDate(dayNumber);
    // Nothing has been written to out in this case.
    if (!decoded) return -1;
    if (FPieces.empty()) {
        static const PreparedDateTimeFormat day(QStringLiteral("yyyy-mm-dd"));
        static const PreparedDateTimeFormat dayAndTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
        const DateTimeParts& p = *decoded;
        const bool wholeDay = p.hour == 0 && p.minute == 0 && p.second == 0 && p.millisecond == 0;
        return (wholeDay ? day : dayAndTime).WriteTo(out, p);
    }
    return WriteTo(out, *decoded);
}

QString PreparedDateTimeFormat::Format(double dayNumber) const
{
    QString out(FMaxLength, Qt::Uninitialized);
    const qsizetype length = FormatTo(dayNumber, reinterpret_cast<char16_t*>(out.data()));
    if (length < 0) return FloatToStr(dayNumber);
    out.truncate(length);
    return out;
}

// False means that no day number can give this text; true means only that each of its characters
// can occur, not that the text can. An empty text gives true.
bool PreparedDateTimeFormat::CanHold(QStringView text) const
{
    for (const QChar c : text)
        if (!FCharacters.contains(c)) return false;
    return true;
}

// Parses the format on each call; for many values, a PreparedDateTimeFormat kept by the caller
// parses it once.
QString FormatDateTime(const QString& format, double dayNumber)
{
    return PreparedDateTimeFormat(format).Format(dayNumber);
}
