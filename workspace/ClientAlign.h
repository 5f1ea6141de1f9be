// Client alignment: a control that fills the free client area of its parent, the way lists
// fill the workspace below its bars. Several such controls lie on top of each other; the one
// raised last is seen.
#pragma once

#include <QString>

class QStackedLayout;
class QWidget;

// Object name of the layout that stands for a parent's free client area.
inline const QString ClientAreaName = QStringLiteral("ClientArea");

// The client-area layout of parent (a layout named ClientAreaName that stacks its controls on
// top of each other); made as the parent's own layout when the parent has no layout yet;
// nullptr when the parent has another layout and no client area.
QStackedLayout* ClientAreaOf(QWidget* parent);
// Makes a client-area layout for parent's free space (to be placed in the parent's layout).
QStackedLayout* MakeClientArea(QWidget* parent);
// Makes control fill its parent's free client area, above the controls already there.
void AlignClient(QWidget* control);
