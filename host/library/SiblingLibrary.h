#pragma once
// The contract between the module and the sibling library "zoZuroze.dll" (on this platform
// libzoZuroze.so): its name, the names of its two functions and their signatures. The
// module finds the functions with GetLibProcAddress; both use C linkage.
#include <QStringList>

#include <cstdint>

// The sibling library's name as the module asks for it.
inline constexpr char SiblingLibraryName[] = "zoZuroze.dll";

// Puts one entry per item of dictionary NAME (a zero-terminated 8-bit text in the
// simplified-Chinese code page, GBK) into CODES and CAPTIONS (either may be null), the i-th
// code belonging to the i-th caption, after any entries they hold; answers the number of
// items.
inline constexpr char FillDictionaryToItemsName[] = "FillDictionaryToItems";
using TFillDictionaryToItems = int32_t (*)(const char* name, QStringList* codes, QStringList* captions);

// The server's current date and time as an OLE Automation day number.
inline constexpr char GetDatabaseDateName[] = "GetDatabaseDate";
using TGetDatabaseDate = double (*)();
