// The columns of a list as a table: each row names a field, its column spec and which value
// lists it shows.
#pragma once

#include "Base_ListFrame.h"
#include "TColumnEh.h"

#include <QString>
#include <QStringList>

#include <cstddef>

template <typename ValueLists>
struct TListColumnDef {
    const char* Field;
    const char16_t* Spec;
    ValueLists Values;
};

// Adds the columns in table order: each made when missing, its spec applied, then its key and
// pick lists as FILL(values, codes, captions) gives them (FILL answers false for none).
template <typename ValueLists, std::size_t N, typename Fill>
void AddListColumns(TBaseListFrame* list, const TListColumnDef<ValueLists> (&columns)[N], Fill fill)
{
    for (const TListColumnDef<ValueLists>& def : columns) {
        TColumnEh* column = list->ColumnByFieldName(QString::fromLatin1(def.Field), true);
        list->ApplyColumnSpec(column, QString::fromUtf16(def.Spec));
        QStringList codes;
        QStringList captions;
        if (fill(def.Values, codes, captions)) {
            column->SetKeyList(codes);
            column->SetPickList(captions);
        }
    }
}
