// The print and export actions of a window that shows a list: print with a preview, export to
// an Excel file with the column titles, opened once written; each bound to its tool button.
#pragma once

#include <QString>

class QAbstractButton;
class QObject;
class TDBGridEh;
class TImageList;
class TRepExportExcel;
class TRepPrintAction;

// "打印" (picture 0), owned by OWNER, shown on BUTTON.
TRepPrintAction* MakeListPrintAction(QObject* owner, QAbstractButton* button, const TImageList* images);
// "导出" (picture 22), owned by OWNER, shown on BUTTON.
TRepExportExcel* MakeListExportAction(QObject* owner, QAbstractButton* button, const TImageList* images);
// Points both at GRID, under CAPTION (the print-out's title, the export's title and sheet).
void BindListReportActions(TRepPrintAction* print, TRepExportExcel* exportExcel, TDBGridEh* grid, const QString& caption);
