/*
 * Keeps column definitions in the order they were added and finds them by index or by name,
 * ignoring case.
 */
#include "TFieldDef.h"

#include "DataErrors.h"

TFieldDef::TFieldDef(QString name, TFieldType dataType, int size, int precision, TFieldAttributes attributes,
                     int fieldNo)
    : FName(std::move(name)), FDataType(dataType), FSize(size), FPrecision(precision), FAttributes(attributes),
      FFieldNo(fieldNo)
{
}

const TFieldDef* TFieldDefs::Items(int index) const
{
    return index >= 0 && index < Count() ? &FItems[static_cast<size_t>(index)] : nullptr;
}

int TFieldDefs::IndexOf(const QString& name) const
{
    for (int i = 0; i < Count(); ++i) {
        if (FItems[static_cast<size_t>(i)].Name().compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// The first of several equal names wins. The pointer refers into the vector, so a later Add or
// Clear can invalidate it.
const TFieldDef* TFieldDefs::Find(const QString& name) const
{
    const int index = IndexOf(name);
    if (index < 0) throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return Items(index);
}
