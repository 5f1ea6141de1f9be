/*
 * Filters events at the application object to hold back user input while a scope lives. Each scope
 * owns a wait cursor and its own filter, and all scopes share two counters, for live scopes and
 * dropped input. The idle updates of the action lists check Active() and skip their round while it
 * is true.
 */
#include "TBusyScope.h"

#include "TCursorGuard.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace {

int activeScopes = 0;
int droppedInput = 0;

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

// Sits in front of every object of the application while the scope lives.
class InputBlocker : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (IsUserInput(event->type())) {
            // Qt asks the newest filter first and true ends the filtering, so with nested scopes
            // an event is counted once.
            ++droppedInput;
            event->accept();
            return true;
        }
        // A window closed by the user mid-call would take the caller's objects with it.
        if (event->type() == QEvent::Close && event->spontaneous()) {
            // Only a close that comes from the window system is spontaneous; a close() made by the
            // program passes.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TBusyScope::Private {
public:
    TCursorGuard Hourglass{Qt::WaitCursor};
    InputBlocker Blocker;
};

TBusyScope::TBusyScope()
    : d(std::make_unique<Private>())
{
    // Only the outermost scope resets the count: going from 0 to 1 clears it, from 1 to 2 keeps
    // it.
    if (activeScopes++ == 0)
        droppedInput = 0;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(&d->Blocker);
}

TBusyScope::~TBusyScope()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(&d->Blocker);
    --activeScopes;
}

bool TBusyScope::Active()
{
    return activeScopes > 0;
}

int TBusyScope::DroppedInputCount()
{
    return droppedInput;
}
