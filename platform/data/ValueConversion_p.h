// Not API: converting variants to a column's storage, and XML names for columns.
#pragma once

#include "RowStore_p.h"

#include <optional>
#include <string>
#include <string_view>

// `value` converted to the storage of a column declared by `schema`; nullopt and a reason when
// it does not fit. Null and Unassigned give a Null part.
std::optional<KeyPart> ConvertForColumn(const ColumnSchema& schema, Storage storage, const Variant& value, QString& reason);
// Appends a converted value to `column`.
void AppendConverted(ColumnData& column, const KeyPart& value);
// Inclusive integer range of an integer column type.
bool IntegerRange(DataTypeEnum type, int64_t& low, int64_t& high);
// True when `name` is spelt as an XML name without a prefix: letters, digits, '_', '-', '.' and
// any non-ASCII byte, starting with neither a digit, '-' nor '.'.
bool IsUnprefixedXmlName(std::string_view name);
// True when `name` can stand as an XML attribute name as it is.
bool IsXmlName(const std::string& name);
// Gives every column of `schema` a unique attribute name (its own name when it is a valid one).
void AssignXmlNames(std::vector<ColumnSchema>& schema);
