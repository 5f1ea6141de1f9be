/*
 * Builds the print and export actions of a list window and ties each to its tool button. The
 * makers leave both actions without a grid or title; the bind call supplies these later, once the
 * caller knows the caption.
 */
#include "ListReportActions.h"

#include "ActionLink.h"
#include "RepExportAction.h"
#include "RepPrintAction.h"

TRepPrintAction* MakeListPrintAction(QObject* owner, QAbstractButton* button, const TImageList* images)
{
    auto* action = new TRepPrintAction(owner);
    action->SetName(QStringLiteral("actReportPrint"));
    action->SetCaption(QStringLiteral("打印"));
    action->SetHint(QStringLiteral("打印|打印预览"));
    action->SetImageIndex(0);
    action->SetPreview(true);
    LinkAction(button, action, images);
    return action;
}

TRepExportExcel* MakeListExportAction(QObject* owner, QAbstractButton* button, const TImageList* images)
{
    auto* action = new TRepExportExcel(owner);
    action->SetName(QStringLiteral("actExportExcel"));
    action->SetCaption(QStringLiteral("导出"));
    action->SetHint(QStringLiteral("导出|导出到Excel文件"));
    action->SetImageIndex(22);
    action->SetExportTitles(true);
    action->SetOpenAfterExport(true);
    LinkAction(button, action, images);
    return action;
}

// Can be called again when the caption changes, since it sets the same properties on the same two
// actions. Both actions are dereferenced unchecked, so they must have been made first.
void BindListReportActions(TRepPrintAction* print, TRepExportExcel* exportExcel, TDBGridEh* grid, const QString& caption)
{
    print->SetGrid(grid);
    print->SetTitle(caption);
    exportExcel->SetGrid(grid);
    exportExcel->SetTitle(caption);
    exportExcel->SetSheetName(caption);
}
