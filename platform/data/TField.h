// TField and TNumericField: the fields of a data set, reading the active record.
#pragma once

#include "DataExport.h"
#include "FieldTypes.h"
#include "TFieldDef.h"
#include "Variant.h"

#include <QString>
#include <memory>

class PreparedDateTimeFormat;
class TDataSet;

// One visible column of an open data set; its values are those of the data set's active record.
// Fields belong to their data set and live until it closes or gets a new record set.
class VQ_DATA_EXPORT TField {
public:
    TField(TDataSet* dataSet, QString fieldName, TFieldType dataType, int column, int index,
           int size = 0, int precision = 0);
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet* DataSet() const { return FDataSet; }
    const QString& FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    // Position among the data set's fields (0-based).
    int Index() const { return FIndex; }
    // 1-based column number in the record set (hidden columns counted).
    int FieldNo() const { return FColumn + 1; }
    int Size() const { return FSize; }
    int Precision() const { return FPrecision; }

    // The value of the active record (Null when the record has none, Unassigned when closed/empty).
    Variant Value() const;
    bool IsNull() const;
    // The plain value as text ("" for Null): no display format applied.
    QString AsString() const;
    int64_t AsLargeInt() const;       // Null gives 0; throws EVariantError when not a number
    int AsInteger() const;
    double AsFloat() const;           // Null gives 0
    bool AsBoolean() const;           // Null gives false
    double AsDateTime() const;        // day number; Null gives 0

    // The text a grid shows: the display format applied to numbers and date-times; Null gives "".
    // Without a format, date-times show 'yyyy-mm-dd' (whole days) or 'yyyy-mm-dd hh:mm:ss'.
    virtual QString DisplayText() const;
    // Display format: a number format ("#,##0.00") for numeric fields, a date-time format
    // ("yyyy-mm-dd hh:nn:ss") for date-time fields; ignored for other fields.
    const QString& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& format);
    const QString& DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString& label) { FDisplayLabel = label; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible) { FVisible = visible; }

    // Column index in the record set; not for the module's code.
    int Column() const { return FColumn; }
    // The display format as a prepared date-time format (the default display when empty).
    const PreparedDateTimeFormat& DateTimeFormat() const { return *FDateTimeFormat; }

protected:
    QString FormatDisplay(const Variant& value) const;

private:
    TDataSet* FDataSet;
    QString FFieldName;
    TFieldType FDataType;
    int FColumn;
    int FIndex;
    int FSize;
    int FPrecision;
    QString FDisplayFormat;
    // The date-time display format read once: a grid or a find formats every record with it.
    std::unique_ptr<PreparedDateTimeFormat> FDateTimeFormat;
    QString FDisplayLabel;
    bool FVisible = true;
};

// A field of an integer, float or decimal column.
class VQ_DATA_EXPORT TNumericField : public TField {
public:
    using TField::TField;
    QString DisplayText() const override;
};
