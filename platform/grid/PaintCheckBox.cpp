/*
 * Draws the check box shown in a grid cell, in two independent steps. One function works out the
 * rectangle by centring a fixed-size box on each axis of the cell, the other paints face, frame
 * and tick into whatever rectangle it is given. The painter helpers change pen, brush and
 * antialiasing freely, because the public paint function saves the painter's state before calling
 * them and restores it afterwards. Calling a helper on its own would therefore leave the painter
 * changed.
 */
#include "PaintCheckBox.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// One axis of CenteredCheckBoxRect: start and extent of the box within [start, start+extent).
std::pair<int, int> CenterOnAxis(int start, int extent)
{
    if (extent < CheckBoxSize)
        return {start, extent};
    // The two halves are rounded down separately: an extent of 20 starting at 10 gives 10 + 10 - 6
    // = 14, so the box covers 14..26 with 4 pixels before it and 3 after. An extent of exactly 13
    // gives an offset of 0.
    return {start + extent / 2 - (CheckBoxSize / 2), CheckBoxSize};
}

// The light lines come after the shadow lines and run the full side, so they own the bottom-left
// and top-right corners. The inner ring needs more than 4 pixels on both axes.
void PaintSunkenFrame(QPainter* painter, const QRect& box, bool enabled)
{
    const QColor shadow = enabled ? QColor(128, 128, 128) : QColor(160, 160, 160);
    const QColor darkShadow = enabled ? QColor(64, 64, 64) : QColor(176, 176, 176);
    const QColor light(255, 255, 255);
    const QColor face(212, 208, 200);
    const int l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
    painter->setPen(shadow);
    painter->drawLine(l, t, r - 1, t);
    painter->drawLine(l, t, l, b - 1);
    painter->setPen(light);
    painter->drawLine(l, b, r, b);
    painter->drawLine(r, t, r, b);
    if (box.width() > 4 && box.height() > 4) {
        painter->setPen(darkShadow);
        painter->drawLine(l + 1, t + 1, r - 2, t + 1);
        painter->drawLine(l + 1, t + 1, l + 1, b - 2);
        painter->setPen(face);
        painter->drawLine(l + 1, b - 1, r - 1, b - 1);
        painter->drawLine(r - 1, t + 1, r - 1, b - 1);
    }
}

void PaintFlatFrame(QPainter* painter, const QRect& box, bool enabled)
{
    painter->setPen(enabled ? QColor(96, 96, 96) : QColor(168, 168, 168));
    painter->setBrush(Qt::NoBrush);
    // A one-pixel outline from drawRect reaches one pixel beyond the rectangle's width and height,
    // so the rectangle is shrunk by one to keep the frame inside the box.
    painter->drawRect(box.adjusted(0, 0, -1, -1));
}

// The tick: a short stroke down to the lower third and a long one up to the right.
void PaintTick(QPainter* painter, const QRectF& inner, bool enabled)
{
    QPainterPath tick;
    tick.moveTo(inner.left() + inner.width() * 0.12, inner.top() + inner.height() * 0.50);
    tick.lineTo(inner.left() + inner.width() * 0.40, inner.top() + inner.height() * 0.80);
    tick.lineTo(inner.left() + inner.width() * 0.90, inner.top() + inner.height() * 0.18);
    QPen pen(enabled ? QColor(0, 0, 0) : QColor(128, 128, 128));
    // The stroke grows with the box: a 13-pixel box has an inner width of 9 and a pen of 2.25.
    // Below an inner width of 6 the minimum of 1.5 applies.
    pen.setWidthF(qMax(1.5, inner.width() / 4.0));
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawPath(tick);
}

}  // namespace

QRect CenteredCheckBoxRect(const QRect& cell)
{
    const auto [left, width] = CenterOnAxis(cell.left(), cell.width());
    const auto [top, height] = CenterOnAxis(cell.top(), cell.height());
    return QRect(left, top, width, height);
}

void PaintCheckBox(QPainter* painter, const QRect& box, bool checked, bool enabled, bool flat)
{
    if (!painter || box.width() <= 0 || box.height() <= 0)
        return;
    painter->save();
    // The frame lines must fall on whole pixels; PaintTick switches antialiasing on for itself
    // afterwards.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(box, enabled ? QColor(255, 255, 255) : QColor(224, 224, 224));
    if (flat)
        PaintFlatFrame(painter, box, enabled);
    else
        PaintSunkenFrame(painter, box, enabled);
    if (checked) {
        // Leaves room for the two rings of the sunken frame. A box 5 pixels wide has an inner
        // width of 1 and so gets no tick.
        const int inset = 2;
        const QRectF inner = QRectF(box).adjusted(inset, inset, -inset, -inset);
        if (inner.width() > 1 && inner.height() > 1)
            PaintTick(painter, inner, enabled);
    }
    painter->restore();
}
