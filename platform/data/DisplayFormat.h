// Formatting numbers and date-times with display format strings.
#pragma once

#include "Bcd.h"
#include "DataExport.h"

#include <QString>
#include <QStringView>
#include <vector>

// Formats `value` with a number format: digit placeholders 0 and #, decimal point ".",
// thousands separator ",", literal text in quotes, and up to three sections
// "positive;negative;zero". An empty format gives the general form (15 significant digits).
VQ_DATA_EXPORT QString FormatFloat(const QString& format, double value);
// The same for an exact decimal (no rounding through double).
VQ_DATA_EXPORT QString FormatBcd(const QString& format, const Bcd& value);
// Formats a date-time day number: yyyy yy mm m dd d hh h nn n ss s zzz, "mm"/"m" right after
// an hour means minutes, am/pm, literal text in quotes; other characters stand as they are.
VQ_DATA_EXPORT QString FormatDateTime(const QString& format, double dayNumber);
// A date-time format read once, for formatting many values with it (a column's display
// format): Format gives the same text as FormatDateTime with the format text it was made from.
class VQ_DATA_EXPORT PreparedDateTimeFormat {
public:
    explicit PreparedDateTimeFormat(const QString& format);
    ~PreparedDateTimeFormat();
    PreparedDateTimeFormat(const PreparedDateTimeFormat&);
    PreparedDateTimeFormat& operator=(const PreparedDateTimeFormat&);

    QString Format(double dayNumber) const;
    // The same text written at OUT, which has room for MaxLength() characters; answers its
    // length, or -1 for a day number that is no date (Format then gives its text).
    qsizetype FormatTo(double dayNumber, char16_t* out) const;
    qsizetype MaxLength() const { return FMaxLength; }
    // Whether some text this format gives can hold `text`: false when `text` has a character
    // that no such text has (digits, the format's own characters, the words it writes).
    bool CanHold(QStringView text) const;

private:
    struct Piece;
    std::vector<Piece> FPieces;   // empty: the default display
    QString FCharacters;          // every character a formatted text can hold
    qsizetype FMaxLength = 19;    // the longest text a date gives
    bool FUsesWeekDay = false;
    qsizetype WriteTo(char16_t* out, const struct DateTimeParts& parts) const;
};

// The default display of a date-time: 'yyyy-mm-dd' for whole days, else 'yyyy-mm-dd hh:mm:ss'.
VQ_DATA_EXPORT QString DefaultDateTimeText(double dayNumber);
// The general text of a double: up to 15 significant digits, no trailing zeros.
VQ_DATA_EXPORT QString FloatToStr(double value);
