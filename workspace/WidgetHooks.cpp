/*
 * Gives plain Qt widgets extra behaviour through event filters instead of subclasses. Each public
 * function creates a filter object that is a child of the widget it serves, so Qt frees the two
 * together and the caller keeps nothing. The label's filter watches the label itself, while the
 * anchor's filter watches the control's parent, whose resizes move the control.
 */
#include "WidgetHooks.h"

#include "TApplication.h"

#include <algorithm>

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

namespace {

bool IsActivationKey(const QKeyEvent& key)
{
    const bool activates = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Space;
    // Enter on the numeric pad carries KeypadModifier, so that one is masked out; Ctrl+Enter and
    // the like do not activate.
    return activates && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

class LabelClickFilter : public QObject {
public:
    LabelClickFilter(QLabel* label, std::function<void()> onClick)
        : QObject(label)
        , FOnClick(std::move(onClick))
    {
        label->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A link that has the keyboard's focus follows Enter and Space, as a button does; it
        // claims them before any shortcut of the form can.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            if (!IsActivationKey(*static_cast<QKeyEvent*>(event)))
                return false;
            event->accept();
            // Accepting the ShortcutOverride makes Qt deliver the key as a KeyPress, so calling on
            // the KeyPress alone runs onClick once per press.
            if (event->type() == QEvent::KeyPress)
                SafeCall(FOnClick, watched);
            return true;
        }
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* label = static_cast<QWidget*>(watched);
        // Dragging off the label before letting go cancels the click.
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint()))
            SafeCall(FOnClick, watched);
        return false;
    }

private:
    std::function<void()> FOnClick;
};

class RightAnchor : public QObject {
public:
    // The control must already stand at its design position, as the gap is measured here once.
    // QRect's right() is left + width - 1, hence the extra 1: with designWidth 800 and a control
    // 80 wide at 700, right() is 779 and the gap 20.
    RightAnchor(QWidget* control, int designWidth, const QWidget* after)
        : QObject(control)
        , FControl(control)
        , FRightGap(designWidth - control->geometry().right() - 1)
        , FMinLeft(after != nullptr ? after->geometry().right() + 1 + AnchorGap : 0)
    {
        if (QWidget* parent = control->parentWidget()) {
            // Narrower than this the anchored control would have to cover the one before it.
            if (after != nullptr)
                parent->setMinimumWidth(std::max(parent->minimumWidth(), FMinLeft + control->width() + AnchorGap));
            parent->installEventFilter(this);
            // Placed at once, because the parent may already differ from the design width.
            Follow(parent);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            Follow(static_cast<QWidget*>(watched));
        return false;
    }

private:
    static constexpr int AnchorGap = 10;

    void Follow(const QWidget* parent)
    {
        // With gap 20 and width 80, a parent 1000 wide puts the control at 900; the left limit
        // wins once the parent is too narrow.
        FControl->move(std::max(FMinLeft, parent->width() - FRightGap - FControl->width()), FControl->y());
    }

    QWidget* FControl;
    int FRightGap;
    int FMinLeft;
};

} // namespace

void OnLabelClick(QLabel* label, std::function<void()> onClick)
{
    label->setFocusPolicy(Qt::TabFocus);
    new LabelClickFilter(label, std::move(onClick));
}

void AnchorTopRight(QWidget* control, int designWidth, const QWidget* after)
{
    new RightAnchor(control, designWidth, after);
}
