#pragma once
// Not API: writing a list as an Excel workbook through libxlsxwriter, used by TRepExportExcel.
#include <QString>

#include <functional>

class TGridSnapshot;

struct TXlsxListSettings {
    QString SheetName;     // made fit for Excel by ExcelSheetName
    QString Title;         // the workbook's title property
    bool Titles = true;    // the column titles as the first row
};

// Writes LIST to a new workbook file at PATH in constant-memory mode (one row in memory at a
// time). Answers "" on success, else why the file could not be written; PATH may then hold a
// partial file, which the caller removes. PROGRESS, when given, hears how many rows are written
// every few thousand rows; what it throws ends the write and passes to the caller.
QString WriteListXlsx(const TGridSnapshot& list, const TXlsxListSettings& settings, const QString& path,
                      const std::function<void(int rowsDone)>& progress = {});

// NAME as a worksheet name: []:*?/\ replaced by "_", no apostrophe at either end, at most
// 31 characters; "Sheet1" when nothing is left.
QString ExcelSheetName(const QString& name);
// TEXT as libxlsxwriter must be given it to store TEXT itself: a literal "_xHHHH_" would
// otherwise be read back as the character it encodes. Also cut to Excel's 32767 characters.
QByteArray ExcelCellText(const QString& text);
// An OLE Automation day number as an Excel 1900-system serial; false before 1899-12-31, which
// Excel cannot show as a date (Excel counts a 29 February 1900 that never was).
bool ExcelSerialOfOleDate(double oleDate, double& serial);
