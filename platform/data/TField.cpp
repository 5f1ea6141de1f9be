/*
 * Turns the active record's value in one column into numbers, plain text or display text. A field
 * stores no value: each read goes through its data set, so it follows the current record or a
 * TActiveRecordScope. The numeric conversions give 0 or false for an empty or null value.
 */
#include "TField.h"

#include "DisplayFormat.h"
#include "TDataSet.h"

TField::TField(TDataSet* dataSet, QString fieldName, TFieldType dataType, int column, int index, int size, int precision)
    : FDataSet(dataSet), FFieldName(std::move(fieldName)), FDataType(dataType), FColumn(column), FIndex(index),
      FSize(size), FPrecision(precision), FDateTimeFormat(std::make_unique<PreparedDateTimeFormat>(QString()))
{
}

TField::~TField() = default;

void TField::SetDisplayFormat(const QString& format)
{
    if (format == FDisplayFormat && FDateTimeFormat)
        return;
    // Built before the text is stored, so a failure here leaves the old format and its prepared
    // form together.
    FDateTimeFormat = std::make_unique<PreparedDateTimeFormat>(format);
    FDisplayFormat = format;
}

Variant TField::Value() const { return FDataSet->ColumnValue(FColumn); }
bool TField::IsNull() const { return FDataSet->ColumnIsNull(FColumn); }

QString TField::AsString() const
{
    return Value().ToString();
}

int64_t TField::AsLargeInt() const
{
    const Variant v = Value();
    return v.IsEmptyOrNull() ? 0 : v.ToInt64();
}

int TField::AsInteger() const
{
    const Variant v = Value();
    return v.IsEmptyOrNull() ? 0 : v.ToInt();
}

double TField::AsFloat() const
{
    const Variant v = Value();
    return v.IsEmptyOrNull() ? 0.0 : v.ToDouble();
}

bool TField::AsBoolean() const
{
    const Variant v = Value();
    return v.IsEmptyOrNull() ? false : v.ToBool();
}

double TField::AsDateTime() const
{
    const Variant v = Value();
    return v.IsEmptyOrNull() ? 0.0 : v.ToDouble();
}

// The formatter is chosen by the type of the value, not of the field. A formatted integer goes
// through Bcd because a double cannot hold every 64-bit integer exactly.
QString TField::FormatDisplay(const Variant& value) const
{
    switch (value.Type()) {
    case VarType::Unassigned:
    case VarType::Null:
        return QString();
    case VarType::DateTime:
        return FDateTimeFormat->Format(value.AsDoubleUnchecked());
    case VarType::Integer:
        return FDisplayFormat.isEmpty() ? value.ToString()
                                        : FormatBcd(FDisplayFormat, Bcd::FromInt64(value.AsIntegerUnchecked()));
    case VarType::Double:
        return FormatFloat(FDisplayFormat, value.AsDoubleUnchecked());
    case VarType::Bcd:
        return FormatBcd(FDisplayFormat, value.AsBcdUnchecked());
    default:
        return value.ToString();
    }
}

QString TField::DisplayText() const
{
    const Variant v = Value();
    // Display formats belong to numbers and date-times; other fields show their plain text.
    if (v.Type() == VarType::DateTime) return FormatDisplay(v);
    return v.ToString();
}

// Unlike the base class, passes every value to FormatDisplay, so number formats take effect here.
QString TNumericField::DisplayText() const
{
    return FormatDisplay(Value());
}
