// The check-box painter of grid cells: enabled or disabled, checked or not, flat or sunken.
#pragma once

#include "GridExport.h"

#include <QRect>

class QPainter;

// Side of the square check box that grid cells show, in pixels.
inline constexpr int CheckBoxSize = 13;

// The box drawn for a cell: CheckBoxSize square, centred (left = cell left + width / 2 - 6);
// on an axis where the cell is narrower than the box, the box takes the cell's full extent.
VQ_GRID_EXPORT QRect CenteredCheckBoxRect(const QRect& cell);

// Paints a check box filling `box`: white (enabled) or grey (disabled) face, a sunken or a
// flat one-pixel frame, and a tick when checked. Leaves the painter's state as it was.
VQ_GRID_EXPORT void PaintCheckBox(QPainter* painter, const QRect& box, bool checked, bool enabled, bool flat);
