#include "WidgetHooks.h"

#include "TApplication.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

namespace {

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
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* label = static_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint()))
            SafeCall(FOnClick, watched);
        return false;
    }

private:
    std::function<void()> FOnClick;
};

class RightAnchor : public QObject {
public:
    RightAnchor(QWidget* control, int designWidth)
        : QObject(control)
        , FControl(control)
        , FRightGap(designWidth - control->geometry().right() - 1)
    {
        if (QWidget* parent = control->parentWidget()) {
            parent->installEventFilter(this);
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
    void Follow(const QWidget* parent)
    {
        FControl->move(parent->width() - FRightGap - FControl->width(), FControl->y());
    }

    QWidget* FControl;
    int FRightGap;
};

} // namespace

void OnLabelClick(QLabel* label, std::function<void()> onClick)
{
    new LabelClickFilter(label, std::move(onClick));
}

void AnchorTopRight(QWidget* control, int designWidth)
{
    new RightAnchor(control, designWidth);
}
