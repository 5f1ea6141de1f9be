/*
 * Keeps the action lists that are direct children of a frame attached to the form the frame sits
 * on, looking the form up again at each change of parent.
 */
#include "TFrame.h"

#include "TActionList.h"
#include "TForm.h"

#include <QEvent>

TFrame::TFrame(QWidget* parent)
    : QWidget(parent)
{
}

TFrame::~TFrame() = default;

QList<TActionList*> TFrame::OwnedActionLists() const
{
    return findChildren<TActionList*>(Qt::FindDirectChildrenOnly);
}

void TFrame::SetZOrder(bool topMost)
{
    if (topMost)
        raise();
    else
        lower();
}

bool TFrame::event(QEvent* event)
{
    // Qt sends ParentChange after the new parent is set, so FormOf starts from the new place.
    if (event->type() == QEvent::ParentChange) {
        TForm* form = TForm::FormOf(this);
        for (TActionList* list : OwnedActionLists())
            list->AttachToForm(form);
    }
    return QWidget::event(event);
}
