// Field definitions of a data set: name, data type, size, precision and attributes.
#pragma once

#include "DataExport.h"
#include "FieldTypes.h"

#include <QString>
#include <memory>
#include <vector>

// The definition of one column of a data set, hidden columns included.
class VQ_DATA_EXPORT TFieldDef {
public:
    TFieldDef(QString name, TFieldType dataType, int size, int precision, TFieldAttributes attributes,
              int fieldNo);

    const QString& Name() const { return FName; }
    TFieldType DataType() const { return FDataType; }
    // Text columns: the maximum length; ftBCD: the number of decimals (the numeric scale).
    int Size() const { return FSize; }
    // Decimal and float columns: total significant digits; 0 when not known.
    int Precision() const { return FPrecision; }
    TFieldAttributes Attributes() const { return FAttributes; }
    bool HasAttribute(TFieldAttribute attribute) const { return (FAttributes & attribute) != 0; }
    // 1-based column number in the record set.
    int FieldNo() const { return FFieldNo; }

private:
    QString FName;
    TFieldType FDataType;
    int FSize;
    int FPrecision;
    TFieldAttributes FAttributes;
    int FFieldNo;
};

// The field definitions of a data set, in column order; names are found without regard to case.
class VQ_DATA_EXPORT TFieldDefs {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const TFieldDef* Items(int index) const;                 // nullptr when out of range
    const TFieldDef* operator[](int index) const { return Items(index); }
    // The definition named `name`; throws EDatabaseError "Field 'X' not found" when missing.
    const TFieldDef* Find(const QString& name) const;
    // Index of the definition named `name`, -1 when missing.
    int IndexOf(const QString& name) const;

    void Clear() { FItems.clear(); }
    void Add(TFieldDef def) { FItems.push_back(std::move(def)); }

private:
    std::vector<TFieldDef> FItems;
};
