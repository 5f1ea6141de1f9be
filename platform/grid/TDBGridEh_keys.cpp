// TDBGridEh: keyboard handling — OnKeyDown first, then moving the current record and column.
#include "TDBGridEh.h"

#include "TDBGridEh_p.h"

#include "ShortCut.h"
#include "TApplication.h"
#include "TDataSet.h"

#include <QFocusEvent>
#include <QKeyEvent>

void TDBGridEh::keyPressEvent(QKeyEvent* event)
{
    // Shift+Tab arrives as its own Qt key; the handlers know it as Tab with Shift.
    const int qtKey = event->key() == Qt::Key_Backtab ? int(Qt::Key_Tab) : event->key();
    int key = VirtualKeyOf(qtKey, (event->modifiers() & Qt::KeypadModifier) != 0);
    const TShiftState shift = ShiftStateOf(event->modifiers());
    if (key != 0 && d->OnKeyDown.Assigned()) {
        QPointer<TDBGridEh> self(this);
        SafeCall([&] { d->OnKeyDown(this, key, shift); }, this);
        if (!self)
            return;
        if (key == 0) {
            event->accept();   // the handler swallowed the key
            return;
        }
    }
    if (key != 0 && HandleNavigationKey(key, shift)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool TDBGridEh::HandleNavigationKey(int key, TShiftState shift)
{
    TDataSet* dataSet = DataSet();
    const bool hasRows = dataSet && dataSet->Active() && !dataSet->IsEmpty();
    const int page = std::max(1, VisibleRowCount());
    auto move = [this, dataSet](auto step) { SafeCall([&] { step(dataSet); }, this); };
    switch (key) {
    case VK_UP:
        if (hasRows)
            move([](TDataSet* ds) { ds->Prior(); });
        return true;
    case VK_DOWN:
        if (hasRows)
            move([](TDataSet* ds) { ds->Next(); });
        return true;
    case VK_PRIOR:
        if (hasRows)
            move([page](TDataSet* ds) { ds->MoveBy(-page); });
        return true;
    case VK_NEXT:
        if (hasRows)
            move([page](TDataSet* ds) { ds->MoveBy(page); });
        return true;
    case VK_HOME:
        if (hasRows)
            move([](TDataSet* ds) { ds->First(); });
        return true;
    case VK_END:
        if (hasRows)
            move([](TDataSet* ds) { ds->Last(); });
        return true;
    case VK_LEFT:
        MoveFocusedColumn(-1);
        return true;
    case VK_RIGHT:
        MoveFocusedColumn(+1);
        return true;
    case VK_TAB:
        if (!(d->Options & dgTabs) || (shift & (ssCtrl | ssAlt)))
            return false;
        MoveFocusedColumn((shift & ssShift) ? -1 : +1);
        return true;
    default:
        return false;
    }
}

void TDBGridEh::MoveFocusedColumn(int step)
{
    const int count = d->Columns.Count();
    for (int i = SelectedIndex() + step; i >= 0 && i < count; i += step) {
        if (d->Columns.Items(i)->Visible()) {
            SetSelectedIndex(i);
            return;
        }
    }
}

bool TDBGridEh::event(QEvent* event)
{
    // With dgTabs the grid keeps Tab for its columns; Ctrl+Tab and Ctrl+Shift+Tab still move
    // the focus on, as in editors that keep Tab for themselves. Qt's own handling of Tab skips
    // these keys, and the grid's own keys would move the column.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && (modifiers & Qt::ControlModifier) && !(modifiers & (Qt::AltModifier | Qt::MetaModifier))) {
            const bool next = key->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier);
            QWidget::focusNextPrevChild(next);
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TDBGridEh::focusNextPrevChild(bool next)
{
    // With dgTabs the Tab key moves between columns instead of leaving the grid.
    if (d->Options & dgTabs)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void TDBGridEh::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TDBGridEh::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
