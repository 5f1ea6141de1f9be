// TBaseListFrame: sorting by a click on a column title, the column menu that shows and hides
// columns, menu items found by a path of captions, and the look field.
#include "Base_ListFrame.h"

#include "DelimitedText.h"
#include "TADODataSet.h"
#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"
#include "TDataSource.h"
#include "TMenuItem.h"
#include "TMouseCaptureGuard.h"
#include "TPopupMenu.h"
#include "vqStrUtils.h"

namespace {

// The leading space lets a direction be appended straight to a field name, as in "Name DESC".
const QString kAsc = QStringLiteral(" ASC");
const QString kDesc = QStringLiteral(" DESC");
const QString kLine = QStringLiteral("-");

QString ColumnMenuCaption() { return QStringLiteral("显示"); }

// A caption as the user reads it: accelerator marks removed ("&&" stands for "&"), and a
// trailing accelerator in brackets, as in "文件(&F)", removed as a whole.
QString StripHotkey(const QString& caption)
{
    QString text = caption;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'&') {
            // The bounds come first so that text[i - 1] and text[i + 2] exist. In "文件(&F)" the
            // mark is at 3 of 6 characters, so the four characters from 2 on go and "文件" is left.
            if (i > 0 && text.size() - i >= 3 && text[i - 1] == u'(' && text[i + 2] == u')') {
                text.remove(i - 1, 4);
                --i;
            } else {
                // The step after this removal passes over the character behind the mark, so in
                // "A&&B" the second "&" survives and the result is "A&B".
                text.remove(i, 1);
            }
        }
        ++i;
    }
    return text;
}

// The child of `parent` with this caption, ignoring case and accelerator marks.
TMenuItem* ChildByCaption(const TMenuItem* parent, const QString& caption)
{
    const QString wanted = StripHotkey(caption);
    for (TMenuItem* child : parent->ItemList()) {
        if (StripHotkey(child->Caption()).compare(wanted, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

bool SameFieldName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool AnotherColumnVisible(const TDBGridColumnsEh* columns, int except)
{
    for (int i = 0; i < columns->Count(); ++i) {
        if (i != except && columns->Items(i)->Visible())
            return true;
    }
    return false;
}

} // namespace

// ---- Sorting

void TBaseListFrame::SetSortEnabled(bool Value)
{
    if (Value == FSortEnabled)
        return;
    FSortEnabled = Value;
    DBGridEh1->ColumnDefValues()->SetTitleButton(Value);
    if (Value)
        DBGridEh1->SetOnTitleBtnClick(TTitleBtnClickEvent(this, &TBaseListFrame::GridTitleBtnClick));
    else
        DBGridEh1->SetOnTitleBtnClick({});
}

void TBaseListFrame::GridTitleBtnClick(QObject* Sender, int ACol, TColumnEh* Column)
{
    TMouseCaptureGuard capture(this);
    if (!Column || !Column->Field())
        return;
    // The node ID has to be read before the sort, while the clicked-from record is still current;
    // the locate afterwards uses it to return to that record under the new order.
    const Variant K = GetCurrentNodeID();
    SortByField(Column->Grid(), Column->FieldName());
    if (!K.IsEmptyOrNull() && dsData->DataSet())
        dsData->DataSet()->Locate(LocateKeyFields(), K, loCaseInsensitive);
}

void TBaseListFrame::SortByField(TDBGridEh* Grid, const QString& FieldName)
{
    if (FieldName.isEmpty() || !Grid || !Grid->DataSource())
        return;
    // Other kinds of data set are left alone, markers included, so a marker is never set here
    // without a sort behind it.
    auto* D = qobject_cast<TCustomADODataSet*>(Grid->DataSource()->DataSet());
    if (!D || !D->Active())
        return;

    // The last marked column decides the direction; a click on the marked column reverses it.
    TDBGridColumnsEh* columns = Grid->Columns();
    QString direction = kAsc;
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->Items(i);
        TSortMarkerEh marker = column->Title()->SortMarker();
        if (marker == smNoneEh)
            continue;
        // Only the clicked column's marker is reversed; another column's marker passes its
        // direction on. With Name marked smDownEh, a click on Name gives "Name ASC", while a click
        // on Code gives "Code DESC".
        if (SameFieldName(column->FieldName(), FieldName))
            marker = marker == smUpEh ? smDownEh : smUpEh;
        direction = marker == smUpEh ? kAsc : kDesc;
    }

    // The sort is set before the markers change, so an error thrown here leaves them showing the
    // previous state.
    D->SetSort(FieldName + direction);

    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->Items(i);
        if (SameFieldName(column->FieldName(), FieldName))
            column->Title()->SetSortMarker(direction == kDesc ? smDownEh : smUpEh);
        else
            column->Title()->SetSortMarker(smNoneEh);
    }
}

// ---- Column visibility

void TBaseListFrame::SetColVisibility(bool Value)
{
    if (Value == FColVisibility)
        return;
    FColVisibility = Value;
    TPopupMenu* menu = DBGridEh1->PopupMenu();
    if (Value) {
        // The check for the frame's own handler keeps it from being saved as FSavedOnPopup, which
        // GridPopupMenuPopup would then call without end.
        if (menu && !menu->OnPopup().Is(this, &TBaseListFrame::GridPopupMenuPopup)) {
            FSavedOnPopup = menu->OnPopup();
            menu->SetOnPopup(TNotifyEvent(this, &TBaseListFrame::GridPopupMenuPopup));
        }
        return;
    }
    if (menu) {
        menu->SetOnPopup(FSavedOnPopup);
        FSavedOnPopup.Clear();
    }
    // Create is false here, so switching the feature off does not add the very submenu it is meant
    // to hide.
    TMenuItem* show = MenuItemByPath(menu, ColumnMenuCaption(), false, {});
    if (!show)
        return;
    show->SetVisible(false);
    const int i = show->MenuIndex();
    if (i > 0 && show->Parent()->Items(i - 1)->Caption() == kLine)
        show->Parent()->Items(i - 1)->SetVisible(false);
}

void TBaseListFrame::GridPopupMenuPopup(QObject* Sender)
{
    // The menu's former handler runs first and also when column visibility is off, so taking over
    // the event does not silence it.
    if (FSavedOnPopup.Assigned())
        FSavedOnPopup(Sender);
    if (!FColVisibility)
        return;
    TPopupMenu* menu = DBGridEh1->PopupMenu();
    TMenuItem* show = MenuItemByPath(menu, ColumnMenuCaption(), true, {});
    if (!show)
        return;
    show->SetVisible(true);

    // A separator is wanted only when something stands above the submenu. With the submenu at 3
    // and an ordinary item at 2, a line is inserted at 3; a line already at 2 is merely shown
    // again.
    const int i = show->MenuIndex();
    if (i > 0) {
        TMenuItem* before = show->Parent()->Items(i - 1);
        if (before->Caption() == kLine)
            before->SetVisible(true);
        else
            menu->Items()->Insert(i, new TMenuItem(kLine, menu));
    }

    TDBGridColumnsEh* columns = DBGridEh1->Columns();
    for (int c = 0; c < columns->Count(); ++c) {
        TColumnEh* column = columns->Items(c);
        TMenuItem* entry = MenuItemByPath(menu, ColumnMenuCaption() + u'|' + column->Title()->Caption(), true,
                                          TNotifyEvent(this, &TBaseListFrame::ColumnMenuItemClick));
        if (entry) {
            // The tag carries the column index to ColumnMenuItemClick. Tag and check mark are
            // renewed at each popup, since columns may have moved or been hidden since the last
            // one.
            entry->SetTag(column->Index());
            entry->SetChecked(column->Visible());
        }
    }
}

void TBaseListFrame::ColumnMenuItemClick(QObject* Sender)
{
    TMouseCaptureGuard capture(this);
    auto* item = qobject_cast<TMenuItem*>(Sender);
    if (!item || item->Tag() < 0)
        return;
    TPopupMenu* menu = item->PopupMenu();
    auto* grid = qobject_cast<TDBGridEh*>(menu ? menu->PopupComponent() : nullptr);
    // The tag dates from the popup, so it is checked against the present number of columns before
    // it serves as an index.
    if (!grid || grid->Columns()->Count() <= item->Tag())
        return;
    TDBGridColumnsEh* columns = grid->Columns();
    // The last visible column cannot be hidden.
    if (item->Checked() && !AnotherColumnVisible(columns, item->Tag()))
        return;
    columns->Items(item->Tag())->SetVisible(!item->Checked());
}

TMenuItem* TBaseListFrame::MenuItemByPath(TPopupMenu* Menu, const QString& Path, bool Create,
                                          const TNotifyEvent& OnClick)
{
    const QString path = TrimBlanks(Path);
    if (!Menu || path.isEmpty())
        return nullptr;
    const QStringList parts = StrToArray(path, QStringLiteral("|"));
    if (parts.isEmpty())
        return nullptr;
    TMenuItem* current = Menu->Items();
    for (const QString& part : parts) {
        if (part.isEmpty())
            return nullptr;
        TMenuItem* child = ChildByCaption(current, part);
        if (!child) {
            if (!Create)
                return nullptr;
            child = new TMenuItem(part, Menu);
            current->Add(child);
        }
        current = child;
    }
    // The handler goes to the last item of the path only, and replaces the one it had even when
    // the item already existed; an empty OnClick therefore clears it.
    current->SetOnClick(OnClick);
    return current;
}

// ---- Look field

void TBaseListFrame::SetLookField(const QString& Value)
{
    if (Value == FLookField)
        return;
    QString text = TrimBlanks(Value);
    if (text.isEmpty()) {
        FLookField.clear();
        // Without a look field no node ID is read; stale names must not be read either.
        FLookFields.clear();
        return;
    }
    // All three separators end up as commas. "ID;Code|" becomes "ID,Code,", then loses its last
    // comma, and is stored as "ID,Code" with its names split into FLookFields.
    text.replace(u';', u',').replace(u'|', u',');
    if (text.startsWith(u','))
        text.remove(0, 1);
    if (text.endsWith(u','))
        text.chop(1);
    FLookField = text;
    FLookFields = ReadDelimitedText(text, u',');
}
