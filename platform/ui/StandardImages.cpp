/*
 * Supplies stock pictures and builds image lists from them. Picture tries the desktop theme first
 * and falls back on DrawnPicture, which runs one drawing function on a fresh Pictogram. That
 * object owns the pixmap and its painter; the functions use its ready-made shapes or the painter
 * itself, so pen and brush carry over from one step to the next. Build fills a list with blanks
 * and then replaces the given positions.
 */
#include "StandardImages.h"

#include "TImageList.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor ink(60, 60, 60);
const QColor paper(255, 255, 255);
const QColor green(40, 150, 60);
const QColor red(200, 40, 40);
const QColor blue(40, 90, 190);
const QColor amber(230, 170, 40);

// The pictograms are drawn on a 16 x 16 grid and scaled to the asked size.
class Pictogram {
public:
    explicit Pictogram(int size)
        : FPixmap(size, size)
    {
        // The fill must come before begin(): Qt leaves filling a pixmap under an active painter
        // undefined.
        FPixmap.fill(Qt::transparent);
        FPainter.begin(&FPixmap);
        FPainter.setRenderHint(QPainter::Antialiasing);
        // At size 20 the factor is 1.25, so the grid point 14.5 lands at 18.125 and pens widen
        // alike.
        FPainter.scale(size / 16.0, size / 16.0);
    }

    QPainter& Painter() { return FPainter; }

    QPixmap Take()
    {
        // Painting must end before the pixmap is handed out; nothing more can be drawn through
        // this object afterwards.
        FPainter.end();
        return FPixmap;
    }

    void Sheet(const QColor& fill = paper)
    {
        QPainterPath sheet;
        // Coordinates end in .5 so that a pen 1 wide covers whole pixels at size 16 instead of
        // blurring over two.
        sheet.moveTo(3.5, 1.5);
        sheet.lineTo(10.5, 1.5);
        sheet.lineTo(13.5, 4.5);
        sheet.lineTo(13.5, 14.5);
        sheet.lineTo(3.5, 14.5);
        sheet.closeSubpath();
        FPainter.setPen(QPen(ink, 1));
        FPainter.setBrush(fill);
        FPainter.drawPath(sheet);
        FPainter.drawLine(QPointF(10.5, 1.5), QPointF(10.5, 4.5));
        FPainter.drawLine(QPointF(10.5, 4.5), QPointF(13.5, 4.5));
    }

    void Lines(const QColor& color, int count)
    {
        FPainter.setPen(QPen(color, 1));
        // A count of 4 puts the last line at 6.5 + 6 = 12.5; a fifth would fall on the sheet's
        // lower edge at 14.5.
        for (int i = 0; i < count; ++i)
            FPainter.drawLine(QPointF(5.5, 6.5 + 2 * i), QPointF(11.5, 6.5 + 2 * i));
    }

    void Stroke(const QColor& color, double width, const QPainterPath& path)
    {
        FPainter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Without this, the brush of an earlier shape such as Sheet would fill open paths too.
        FPainter.setBrush(Qt::NoBrush);
        FPainter.drawPath(path);
    }

    void CheckMark(const QColor& color)
    {
        QPainterPath check;
        check.moveTo(2.5, 8.5);
        check.lineTo(6.5, 12.5);
        check.lineTo(13.5, 3.5);
        Stroke(color, 2.2, check);
    }

    void Cross(const QColor& color, double from, double to, double width)
    {
        QPainterPath cross;
        // The same two values serve both axes, so the cross is square and centred on the grid's
        // main diagonal; the second moveTo keeps its bars separate.
        cross.moveTo(from, from);
        cross.lineTo(to, to);
        cross.moveTo(to, from);
        cross.lineTo(from, to);
        Stroke(color, width, cross);
    }

    // A circular arrow from startAngle sweeping sweep degrees, head at its end.
    void CircularArrow(const QColor& color, double startAngle, double sweep)
    {
        QPainterPath arc;
        const QRectF box(3, 3, 10, 10);
        // Without this, arcTo would draw a line from the path's origin to the start of the arc.
        arc.arcMoveTo(box, startAngle);
        arc.arcTo(box, startAngle, sweep);
        Stroke(color, 1.8, arc);
        // Reading the end point from the path keeps the round head at the arc's end for any start
        // and sweep.
        const QPointF tip = arc.currentPosition();
        FPainter.setPen(Qt::NoPen);
        FPainter.setBrush(color);
        FPainter.drawEllipse(tip, 2.2, 2.2);
    }

private:
    // Declared before the painter, so the painter is destroyed first and does not outlive its
    // target.
    QPixmap FPixmap;
    QPainter FPainter;
};

void DrawPrint(Pictogram& p)
{
    // Drawing order gives the depth: the body covers the lower edge of the upper sheet, and the
    // lower sheet lies over the body.
    QPainter& g = p.Painter();
    g.setPen(QPen(ink, 1));
    g.setBrush(paper);
    g.drawRect(QRectF(4.5, 1.5, 7, 5));
    g.setBrush(QColor(150, 150, 150));
    g.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
    g.setBrush(paper);
    g.drawRect(QRectF(4.5, 10.5, 7, 4));
    g.setPen(Qt::NoPen);
    g.setBrush(green);
    g.drawEllipse(QPointF(12.5, 8.5), 0.8, 0.8);
}

void DrawNew(Pictogram& p)
{
    p.Sheet();
    QPainterPath plus;
    plus.moveTo(8.5, 6.5);
    plus.lineTo(8.5, 12.5);
    plus.moveTo(5.5, 9.5);
    plus.lineTo(11.5, 9.5);
    p.Stroke(green, 2, plus);
}

void DrawEdit(Pictogram& p)
{
    p.Sheet();
    p.Lines(QColor(150, 150, 150), 3);
    // Drawn after the text lines so that the pencil lies over them; the short dark stroke
    // continues it to (5, 15).
    QPainterPath pencil;
    pencil.moveTo(6, 14);
    pencil.lineTo(14.5, 5.5);
    p.Stroke(amber, 2.5, pencil);
    QPainterPath tip;
    tip.moveTo(6, 14);
    tip.lineTo(5, 15);
    p.Stroke(ink, 1.5, tip);
}

void DrawDelete(Pictogram& p)
{
    p.Cross(red, 3.5, 12.5, 2.6);
}

void DrawUndo(Pictogram& p)
{
    QPainterPath back;
    back.moveTo(13, 13);
    // The curve ends at x = 4, inside the head that spans 1.5 to 6, so its round end is hidden.
    back.cubicTo(13, 6, 9, 5, 4, 5);
    p.Stroke(blue, 1.8, back);
    QPainter& g = p.Painter();
    QPainterPath head;
    head.moveTo(1.5, 5);
    head.lineTo(6, 1.5);
    head.lineTo(6, 8.5);
    head.closeSubpath();
    g.setPen(Qt::NoPen);
    g.setBrush(blue);
    g.drawPath(head);
}

void DrawRefresh(Pictogram& p)
{
    // Qt counts angles counter-clockwise from three o'clock, so the arc starts at the top (8, 3),
    // passes left and bottom, and ends at (13, 8).
    p.CircularArrow(green, 90, 270);
}

void DrawClose(Pictogram& p)
{
    QPainter& g = p.Painter();
    g.setPen(QPen(red.darker(130), 1));
    g.setBrush(red);
    g.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
    p.Cross(paper, 5, 11, 2);
}

void DrawView(Pictogram& p)
{
    QPainter& g = p.Painter();
    QPainterPath eye;
    eye.moveTo(1, 8);
    // The control points at y 1 and 15 bring the lids only to 4.5 and 11.5, which leaves room for
    // the iris from 5.2 to 10.8.
    eye.quadTo(8, 1, 15, 8);
    eye.quadTo(8, 15, 1, 8);
    g.setPen(QPen(ink, 1));
    g.setBrush(paper);
    g.drawPath(eye);
    g.setPen(Qt::NoPen);
    g.setBrush(blue);
    g.drawEllipse(QPointF(8, 8), 2.8, 2.8);
    g.setBrush(ink);
    g.drawEllipse(QPointF(8, 8), 1.2, 1.2);
}

void DrawFind(Pictogram& p)
{
    QPainter& g = p.Painter();
    g.setPen(QPen(ink, 1.6));
    g.setBrush(QColor(200, 225, 250));
    g.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
    QPainterPath handle;
    // (10, 10) is about 4.95 from the lens centre, within the stroke of the rim at 4.5, so handle
    // and rim join.
    handle.moveTo(10, 10);
    handle.lineTo(14.5, 14.5);
    p.Stroke(ink, 2.6, handle);
}

void DrawExport(Pictogram& p)
{
    p.Sheet();
    QPainter& g = p.Painter();
    g.setPen(QPen(green, 1));
    for (double y : {7.5, 10.0, 12.5})
        g.drawLine(QPointF(4.5, y), QPointF(12.5, y));
    g.drawLine(QPointF(8.5, 6), QPointF(8.5, 14));
    QPainterPath arrow;
    // The arrow comes last because it crosses the sheet's right edge at 13.5.
    arrow.moveTo(9, 3.5);
    arrow.lineTo(15, 3.5);
    arrow.moveTo(13, 1.5);
    arrow.lineTo(15, 3.5);
    arrow.lineTo(13, 5.5);
    p.Stroke(blue, 1.5, arrow);
}

void DrawVerify(Pictogram& p)
{
    p.CheckMark(green);
}

void DrawCancelVerify(Pictogram& p)
{
    // The cross takes the lower right quarter and overlaps the grey tick, so it is drawn second.
    p.CheckMark(QColor(140, 140, 140));
    p.Cross(red, 8.5, 14.5, 1.8);
}

void DrawSelectOption(Pictogram& p)
{
    QPainter& g = p.Painter();
    for (int row = 0; row < 3; ++row) {
        // Rows start at 2.5, 7 and 11.5, so the last box ends at 14.5.
        const double y = 2.5 + 4.5 * row;
        g.setPen(QPen(ink, 1));
        g.setBrush(paper);
        g.drawRect(QRectF(1.5, y, 3, 3));
        g.drawLine(QPointF(7, y + 1.5), QPointF(14.5, y + 1.5));
    }
    QPainterPath tick;
    tick.moveTo(1.8, 4);
    tick.lineTo(3, 5.2);
    tick.lineTo(5.5, 1.5);
    p.Stroke(green, 1.4, tick);
}

void DrawGroup(Pictogram& p)
{
    QPainter& g = p.Painter();
    QPainterPath folder;
    folder.moveTo(1.5, 3.5);
    folder.lineTo(6, 3.5);
    folder.lineTo(7.5, 5);
    folder.lineTo(14.5, 5);
    folder.lineTo(14.5, 13.5);
    folder.lineTo(1.5, 13.5);
    folder.closeSubpath();
    g.setPen(QPen(amber.darker(140), 1));
    g.setBrush(amber);
    g.drawPath(folder);
}

void DrawList(Pictogram& p, bool selected)
{
    p.Sheet(selected ? QColor(210, 228, 250) : paper);
    p.Lines(selected ? blue : QColor(120, 120, 120), 4);
}

} // namespace

namespace StandardImages {

QString ThemeName(TStockPicture picture)
{
    switch (picture) {
    case TStockPicture::Blank: return {};
    case TStockPicture::Print: return QStringLiteral("document-print");
    case TStockPicture::New: return QStringLiteral("document-new");
    case TStockPicture::Edit: return QStringLiteral("document-properties");
    case TStockPicture::Delete: return QStringLiteral("edit-delete");
    case TStockPicture::Undo: return QStringLiteral("edit-undo");
    case TStockPicture::Refresh: return QStringLiteral("view-refresh");
    case TStockPicture::Close: return QStringLiteral("window-close");
    case TStockPicture::View: return QStringLiteral("document-open");
    case TStockPicture::Find: return QStringLiteral("edit-find");
    case TStockPicture::Export: return QStringLiteral("document-save-as");
    case TStockPicture::Verify: return QStringLiteral("emblem-default");
    case TStockPicture::CancelVerify: return QStringLiteral("process-stop");
    case TStockPicture::SelectOption: return QStringLiteral("edit-select-all");
    case TStockPicture::Group: return QStringLiteral("folder");
    case TStockPicture::List: return QStringLiteral("text-x-generic");
    case TStockPicture::ListSelected: return QStringLiteral("folder-open");
    }
    // The switch has no default, so compilers can warn about an enumerator left out; this line
    // serves values outside the enum.
    return {};
}

QPixmap DrawnPicture(TStockPicture picture, int size)
{
    Pictogram p(size);
    switch (picture) {
    case TStockPicture::Blank: break;
    case TStockPicture::Print: DrawPrint(p); break;
    case TStockPicture::New: DrawNew(p); break;
    case TStockPicture::Edit: DrawEdit(p); break;
    case TStockPicture::Delete: DrawDelete(p); break;
    case TStockPicture::Undo: DrawUndo(p); break;
    case TStockPicture::Refresh: DrawRefresh(p); break;
    case TStockPicture::Close: DrawClose(p); break;
    case TStockPicture::View: DrawView(p); break;
    case TStockPicture::Find: DrawFind(p); break;
    case TStockPicture::Export: DrawExport(p); break;
    case TStockPicture::Verify: DrawVerify(p); break;
    case TStockPicture::CancelVerify: DrawCancelVerify(p); break;
    case TStockPicture::SelectOption: DrawSelectOption(p); break;
    case TStockPicture::Group: DrawGroup(p); break;
    case TStockPicture::List: DrawList(p, false); break;
    case TStockPicture::ListSelected: DrawList(p, true); break;
    }
    return p.Take();
}

QPixmap Picture(TStockPicture picture, int size)
{
    // Blank has no theme name and so goes straight to the transparent drawing.
    const QString name = ThemeName(picture);
    if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
        const QPixmap themed = QIcon::fromTheme(name).pixmap(size, size);
        if (!themed.isNull())
            return themed;
    }
    return DrawnPicture(picture, size);
}

TImageList* Build(QObject* owner, int count, const QList<QPair<int, TStockPicture>>& pictures, int size)
{
    auto* list = new TImageList(owner, size, size);
    // The slots are made first because Replace addresses them by index; each listed index must
    // therefore be below count.
    for (int i = 0; i < count; ++i)
        list->AddBlank();
    for (const auto& [index, picture] : pictures)
        list->Replace(index, Picture(picture, size));
    return list;
}

TImageList* ListFrame(QObject* owner)
{
    // The highest index is 29, so 30 is the smallest count that holds it; unlisted numbers stay
    // blank to keep the others in place.
    return Build(owner, 30,
        {{2, TStockPicture::New}, {3, TStockPicture::Edit}, {4, TStockPicture::Delete},
            {6, TStockPicture::Undo}, {11, TStockPicture::Refresh}, {12, TStockPicture::Close},
            {19, TStockPicture::View}, {21, TStockPicture::Find}, {25, TStockPicture::Verify},
            {29, TStockPicture::CancelVerify}});
}

TImageList* WorkspaceToolBar(QObject* owner)
{
    // Where this list and ListFrame both fill an index, it is with the same picture: 25 is Verify
    // in each.
    return Build(owner, 29,
        {{0, TStockPicture::Print}, {2, TStockPicture::New}, {3, TStockPicture::Edit},
            {4, TStockPicture::Delete}, {6, TStockPicture::Undo}, {11, TStockPicture::Refresh},
            {12, TStockPicture::Close}, {19, TStockPicture::View}, {21, TStockPicture::Find},
            {22, TStockPicture::Export}, {25, TStockPicture::Verify},
            {26, TStockPicture::SelectOption}});
}

TImageList* NavigationTree(QObject* owner)
{
    return Build(owner, 4,
        {{1, TStockPicture::Group}, {2, TStockPicture::List}, {3, TStockPicture::ListSelected}}, 20);
}

} // namespace StandardImages
