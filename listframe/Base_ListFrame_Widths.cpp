// TBaseListFrame: the column widths the user arranges, kept in the host's ini file, and the
// menu entry that puts the defaults back.
#include "Base_ListFrame.h"

#include "Exception.h"
#include "TApplication.h"
#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"
#include "TMenuItem.h"
#include "TPopupMenu.h"
#include "TScreen.h"
#include "Vqiniutils.h"

#include <algorithm>

namespace {

// Stored widths are at 96 pixels per inch, so that a list keeps its look on another screen.
constexpr int kMinStoredWidth = 8;
// Both limits serve twice: KeepColumnWidths ignores a stored width outside them, and
// StoreColumnWidth clamps to them before it writes.
constexpr int kMaxStoredWidth = 4000;

int ToScreen(int widthAt96)
{
    // The product is taken in 64 bits so that it cannot overflow, and the division drops the
    // fraction: 101 at 120 pixels per inch gives 126, not 126.25.
    return int(qint64(widthAt96) * ScreenPixelsPerInch() / 96);
}

int To96(int screenWidth)
{
    const int ppi = std::max(1, ScreenPixelsPerInch());
    // Adding half the divisor rounds to the nearest unit, which makes up for the fraction ToScreen
    // drops: 126 at 120 pixels per inch gives (12096 + 60) / 120 = 101 again.
    return int((qint64(screenWidth) * 96 + ppi / 2) / ppi);
}

QString KeyOf(const TColumnEh* column)
{
    // Upper case makes the lookup in FDefaultWidths independent of how a field name is spelled;
    // the ini file gets the name as the column has it.
    return column->FieldName().toUpper();
}

} // namespace

void TBaseListFrame::KeepColumnWidths(const QString& Section)
{
    FColumnWidthsSection = Section;
    FDefaultWidths.clear();
    TDBGridColumnsEh* columns = DBGridEh1->Columns();
    const QString file = IniFilename();
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->Items(i);
        if (column->FieldName().isEmpty())
            continue;
        // The default has to be taken before the stored width is applied below, or the reset would
        // only bring back the user's own width.
        FDefaultWidths.insert(KeyOf(column), column->Width());
        int stored = 0;
        // A stored width out of all reason (a damaged or hand-edited file) is not applied.
        if (ReadIniValue(file, Section, column->FieldName(), stored) && stored >= kMinStoredWidth
            && stored <= kMaxStoredWidth)
            column->SetWidth(ToScreen(stored));
    }
    // Attached after the loop, so that on a first call the widths applied above cannot come back
    // through the handler and be written again.
    DBGridEh1->SetOnColumnResized(TColumnResizedEvent(this, &TBaseListFrame::GridColumnResized));
    AddDefaultWidthsItem();
}

void TBaseListFrame::AddDefaultWidthsItem()
{
    // A second call of KeepColumnWidths finds the entry in place and must not add another pair to
    // the menu.
    if (NacDefaultWidths != nullptr)
        return;
    Nac_SepWidths = new TMenuItem(QStringLiteral("-"), PopupMenu1);
    Nac_SepWidths->setObjectName(QStringLiteral("Nac_SepWidths"));
    PopupMenu1->Items()->Add(Nac_SepWidths);
    NacDefaultWidths = new TMenuItem(QStringLiteral("恢复默认列宽"), PopupMenu1);
    NacDefaultWidths->setObjectName(QStringLiteral("NacDefaultWidths"));
    NacDefaultWidths->SetOnClick(TNotifyEvent(this, &TBaseListFrame::NacDefaultWidthsClick));
    PopupMenu1->Items()->Add(NacDefaultWidths);
}

void TBaseListFrame::StoreColumnWidth(const TColumnEh* Column)
{
    if (FColumnWidthsSection.isEmpty() || Column->FieldName().isEmpty())
        return;
    // A column dragged to almost nothing is stored as 8, so the next load still accepts it.
    const int width = std::clamp(To96(Column->Width()), kMinStoredWidth, kMaxStoredWidth);
    if (!WriteIniValue(IniFilename(), FColumnWidthsSection, Column->FieldName(), width))
        throw Exception(QStringLiteral("列宽无法保存到“%1”。").arg(IniFilename()));
}

void TBaseListFrame::RestoreDefaultColumnWidths()
{
    TDBGridColumnsEh* columns = DBGridEh1->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->Items(i);
        const auto found = FDefaultWidths.constFind(KeyOf(column));
        // A column that KeepColumnWidths did not see, such as one added later, has no default and
        // keeps its width.
        if (found == FDefaultWidths.constEnd())
            continue;
        // Defaults are held in screen pixels as read from the column, so they go back without
        // ToScreen.
        column->SetWidth(*found);
        // Stored at once, so that the next load does not return to the old width. A failed write
        // throws and leaves the columns after this one unreset.
        StoreColumnWidth(column);
    }
}

void TBaseListFrame::GridColumnResized(QObject* Sender, TColumnEh* Column)
{
    StoreColumnWidth(Column);
}

void TBaseListFrame::NacDefaultWidthsClick(QObject* Sender)
{
    RestoreDefaultColumnWidths();
}
