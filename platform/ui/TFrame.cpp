#include "TFrame.h"

#include "TActionList.h"
#include "TBusyScope.h"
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
    // A frame freed while a business method waits (its list may be the one being read) goes
    // once the wait is over.
    if (event->type() == QEvent::DeferredDelete && TBusyScope::HoldsWork()) {
        // The event is taken: Qt must not think a delete is still on its way (it would drop
        // the one posted later as a repeat).
        d_ptr->deleteLaterCalled = false;
        TBusyScope::WhenIdle(this, [this] { deleteLater(); });
        return true;
    }
    if (event->type() == QEvent::ParentChange) {
        TForm* form = TForm::FormOf(this);
        for (TActionList* list : OwnedActionLists())
            list->AttachToForm(form);
    }
    return QWidget::event(event);
}
