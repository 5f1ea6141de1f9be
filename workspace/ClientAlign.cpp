/*
 * Stacks controls over the free area of a parent. AlignClient gets the layout from ClientAreaOf,
 * which creates it on first use, then raises the control to the top.
 */
#include "ClientAlign.h"

#include <QLayout>
#include <QStackedLayout>
#include <QWidget>

QStackedLayout* MakeClientArea(QWidget* parent)
{
    auto* area = new QStackedLayout();
    area->setObjectName(ClientAreaName);
    // Every control keeps its place and size; which one is seen is the z-order's business.
    area->setStackingMode(QStackedLayout::StackAll);
    area->setContentsMargins(0, 0, 0, 0);
    // A parent that already has a layout keeps it, and the caller must place the returned area.
    if (parent != nullptr && parent->layout() == nullptr)
        parent->setLayout(area);
    return area;
}

QStackedLayout* ClientAreaOf(QWidget* parent)
{
    if (parent == nullptr)
        return nullptr;
    if (auto* area = parent->findChild<QStackedLayout*>(ClientAreaName))
        return area;
    if (parent->layout() == nullptr)
        return MakeClientArea(parent);
    return nullptr;
}

void AlignClient(QWidget* control)
{
    if (control == nullptr)
        return;
    QWidget* parent = control->parentWidget();
    if (QStackedLayout* area = ClientAreaOf(parent)) {
        area->addWidget(control);
    } else if (parent != nullptr) {
        // The parent has a layout here, since ClientAreaOf would otherwise have made one.
        parent->layout()->addWidget(control);
    }
    control->show();
    control->raise();
}
