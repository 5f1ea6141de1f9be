#include "TBusyScope.h"

#include "TApplication.h"
#include "TCursorGuard.h"
#include "TForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <deque>
#include <optional>

namespace {

int activeScopes = 0;
int heldWorkGuards = 0;
int droppedInput = 0;
// The modal window that was up when the outermost scope began (the one the work was started
// from, if any): its input waits like every other window's.
QPointer<QWidget> modalAtStart;

struct HeldWork {
    QPointer<QObject> Context;
    std::function<void()> Work;
};
std::deque<HeldWork> heldWork;
bool drainPosted = false;

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// A modal dialog opened while the work waits (a box the work itself shows, an error report):
// the user must be able to answer it.
bool InModalOpenedSince(QObject* watched)
{
    if (!TBusyScope::DialogOpenedDuringWork() || !watched->isWidgetType())
        return false;
    return static_cast<QWidget*>(watched)->window() == QApplication::activeModalWidget();
}

// The form a close event is for: the form itself, or the window-system window that shows it.
TForm* FormOf(QObject* watched)
{
    if (watched->isWidgetType())
        return qobject_cast<TForm*>(watched);
    if (watched->isWindowType())
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->windowHandle() == watched)
                return qobject_cast<TForm*>(window);
    return nullptr;
}

// Sits in front of every object of the application while the scope lives.
class InputBlocker : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (IsUserInput(event->type()) && !InModalOpenedSince(watched)) {
            ++droppedInput;
            event->accept();
            return true;
        }
        // A window closed mid-call would take the caller's objects with it. A form's close
        // (by the user or its host: Qt delivers both through the window system) is carried out
        // once the call is over; other windows refuse it.
        if (event->type() == QEvent::Close && event->spontaneous() && !InModalOpenedSince(watched)) {
            event->ignore();
            if (TForm* form = FormOf(watched))
                TBusyScope::WhenIdle(form, [form] { form->close(); });
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

void DrainHeldWork();

// Once nothing holds work any more, the held work runs from the event loop: never inside the
// frame of the caller that waited.
void PostDrain()
{
    if (drainPosted || heldWork.empty() || TBusyScope::HoldsWork())
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    drainPosted = true;
    QMetaObject::invokeMethod(app, &DrainHeldWork, Qt::QueuedConnection);
}

void DrainHeldWork()
{
    drainPosted = false;
    // Work that starts a wait of its own holds what follows it, until that wait ends.
    while (!heldWork.empty() && !TBusyScope::HoldsWork()) {
        HeldWork next = std::move(heldWork.front());
        heldWork.pop_front();
        if (next.Context)
            Application()->SafeCall(next.Work, next.Context.data());
    }
}

} // namespace

class TBusyScope::Private {
public:
    std::optional<TCursorGuard> Hourglass{std::in_place, Qt::WaitCursor};
    InputBlocker Blocker;
    bool Blocking = true;
};

TBusyScope::TBusyScope()
    : d(std::make_unique<Private>())
{
    if (activeScopes++ == 0) {
        droppedInput = 0;
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
            modalAtStart = QApplication::activeModalWidget();
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(&d->Blocker);
}

TBusyScope::~TBusyScope()
{
    StopBlocking();
    --activeScopes;
    PostDrain();
}

void TBusyScope::StopBlocking()
{
    if (!d->Blocking)
        return;
    d->Blocking = false;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(&d->Blocker);
    d->Hourglass.reset();
}

bool TBusyScope::Active()
{
    return activeScopes > 0;
}

bool TBusyScope::DialogOpenedDuringWork()
{
    if (activeScopes == 0 || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && modal != modalAtStart.data();
}

int TBusyScope::DroppedInputCount()
{
    return droppedInput;
}

bool TBusyScope::HoldsWork()
{
    return activeScopes > 0 || heldWorkGuards > 0;
}

int TBusyScope::HeldWorkCount()
{
    return static_cast<int>(heldWork.size());
}

void TBusyScope::WhenIdle(QObject* context, std::function<void()> work)
{
    if (!HoldsWork() && heldWork.empty()) {
        work();
        return;
    }
    heldWork.push_back({context, std::move(work)});
    PostDrain();
}

THeldWorkGuard::THeldWorkGuard()
{
    ++heldWorkGuards;
}

THeldWorkGuard::~THeldWorkGuard()
{
    --heldWorkGuards;
    PostDrain();
}
