#include "TForm.h"

#include "ShortCut.h"
#include "TActionList.h"
#include "TApplication.h"
#include "TBusyScope.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

TForm::TForm(QWidget* parent)
    : QWidget(parent)
{
    Init();
}

TForm::TForm(TApplication* owner)
    : QWidget(nullptr)
{
    Init();
    if (owner != nullptr)
        owner->AddForm(this);
}

TForm::~TForm()
{
    FDestroying = true;
    // The lists go with the form's children after this destructor; they must not reach
    // back into a form that is half taken apart.
    for (TActionList* list : std::as_const(FActionLists))
        list->FForm = nullptr;
    FActionLists.clear();
}

void TForm::Init()
{
    qApp->installEventFilter(this);
}

TForm* TForm::FormOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
        if (auto* form = qobject_cast<TForm*>(const_cast<QWidget*>(w)))
            return form;
    return nullptr;
}

int TForm::IndexOfActionList(const TActionList* list) const
{
    return static_cast<int>(FActionLists.indexOf(list));
}

void TForm::AddActionList(TActionList* list)
{
    if (list != nullptr)
        list->AttachToForm(this);
}

void TForm::RemoveActionList(TActionList* list)
{
    if (list != nullptr && list->FForm == this)
        list->AttachToForm(nullptr);
}

void TForm::MoveActionList(int from, int to)
{
    const int count = ActionListCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    FActionLists.move(from, to);
}

bool TForm::IsShortCut(int shortCut)
{
    if (shortCut == scNone)
        return false;
    const QList<QPointer<TActionList>> lists(FActionLists.cbegin(), FActionLists.cend());
    for (const QPointer<TActionList>& list : lists)
        if (list && list->IsShortCut(shortCut))
            return true;
    return false;
}

bool TForm::CloseQuery()
{
    bool canClose = true;
    FOnCloseQuery(this, canClose);
    return canClose;
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window system's own show events (a restore from the task bar) are not a show of
    // the form: OnShow runs only when the form becomes visible.
    if (FOnShow.Assigned() && !event->spontaneous())
        Application()->SafeCall([this] { FOnShow(this); }, this);
}

bool TForm::event(QEvent* event)
{
    // A form closed or freed by its host while a business method waits would take the waiting
    // caller's objects with it: both are carried out once the wait is over.
    if (TBusyScope::HoldsWork()) {
        if (event->type() == QEvent::DeferredDelete) {
            // The event is taken: Qt must not think a delete is still on its way (it would drop
            // the one posted later as a repeat).
            d_ptr->deleteLaterCalled = false;
            TBusyScope::WhenIdle(this, [this] { deleteLater(); });
            return true;
        }
        if (event->type() == QEvent::Close && !event->spontaneous()) {
            event->ignore();
            TBusyScope::WhenIdle(this, [this] { close(); });
            return true;
        }
    }
    return QWidget::event(event);
}

void TForm::closeEvent(QCloseEvent* event)
{
    bool canClose = false;
    Application()->SafeCall([this, &canClose] { canClose = CloseQuery(); }, this);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        FKeyEvent = nullptr;
        FKeyReceiver = nullptr;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || FDestroying)
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (receiver->window() != window() || FormOf(receiver) != this)
        return false;
    return OfferKey(receiver, static_cast<QKeyEvent*>(event));
}

// A key press is offered once, where it first arrives. A key that the control uses for
// editing (it accepts the shortcut override, as a text box does for Delete) stays with the
// control, as Qt's own shortcuts leave it.
bool TForm::OfferKey(QWidget* receiver, QKeyEvent* event)
{
    if (event == FKeyEvent && FKeyReceiver && FKeyReceiver->parentWidget() == receiver) {
        FKeyReceiver = receiver;
        return false;
    }
    FKeyEvent = event;
    FKeyReceiver = receiver;
    const int shortCut = ShortCutOf(*event);
    if (shortCut == scNone)
        return false;
    QKeyEvent probe(QEvent::ShortcutOverride, event->key(), event->modifiers(), event->text(),
        event->isAutoRepeat(), event->count());
    probe.ignore();
    QCoreApplication::sendEvent(receiver, &probe);
    if (probe.isAccepted())
        return false;
    bool handled = false;
    if (!Application()->SafeCall([this, shortCut, &handled] { handled = IsShortCut(shortCut); }, this))
        handled = true;
    return handled;
}
