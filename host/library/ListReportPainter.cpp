/*
 * Prints a grid's list as a paged table with a title, a repeated column-title row and a
 * page-number footer. Paint first has Layout turn the printer's page and the column widths into
 * pixel sizes, rows per page and page count, then paints page after page from them. Cell texts are
 * read through the snapshot's ForRows, which makes the row being painted active. FitOrientation
 * changes the printer's page and is not called by Paint, so a caller who wants it must call it
 * first.
 */
#include "ListReportPainter_p.h"

#include "GridSnapshot.h"

#include "Exception.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {

Qt::Alignment QtAlignmentOf(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

// Cells print on one line: line breaks inside a value become blanks.
QString OneLine(QString text)
{
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    return text;
}

}  // namespace

// Sizes in the printer's pixels.
struct TListReportPainter::Metrics {
    QRect Page;                  // the paintable area, origin at its top left
    QFont TitleFont, HeadFont, CellFont, FooterFont;
    int Padding = 0;
    int TitleHeight = 0;         // the report title band
    int HeadHeight = 0;          // the column-title row
    int RowHeight = 0;
    int FooterHeight = 0;
    std::vector<int> Lefts;      // per shown column
    std::vector<int> Widths;
    int ListWidth = 0;
};

// A TGridSnapshot can be moved but not copied, so FList refers to the caller's list, which must
// outlive this painter.
TListReportPainter::TListReportPainter(const TGridSnapshot& list, QString title, const QFont& listFont)
    : FList(list), FTitle(std::move(title)), FListFont(listFont)
{
}

QFont TListReportPainter::ReportFont(const QFont& base, qreal pointSize, bool bold)
{
    QFont font(base);
    QStringList families;
    // The list's own family comes first; the others are fallbacks, mostly with Chinese glyphs, for
    // characters it lacks. Duplicates and an empty family name are removed before the list is set.
    families << base.family() << QStringLiteral("SimSun") << QStringLiteral("WenQuanYi Micro Hei")
             << QStringLiteral("Noto Sans CJK SC") << QStringLiteral("Noto Sans SC") << QStringLiteral("sans-serif");
    families.removeDuplicates();
    families.removeAll(QString());
    font.setFamilies(families);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

int TListReportPainter::ListWidth96() const
{
    int width = 0;
    for (const TShownColumn& column : FList.Columns())
        width += column.Width;
    return width;
}

void TListReportPainter::FitOrientation(QPrinter& printer) const
{
    QPageLayout layout = printer.pageLayout();
    // The width is measured on a copy turned to portrait, so the result does not depend on how the
    // printer is set now. A list 960 pixels wide needs 960 / 96 = 10 inches; with 7.5 printable
    // inches in portrait it goes to landscape.
    layout.setOrientation(QPageLayout::Portrait);
    const double portraitInches = layout.paintRect(QPageLayout::Inch).width();
    const double listInches = ListWidth96() / 96.0;
    printer.setPageOrientation(listInches > portraitInches ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TListReportPainter::Layout(QPrinter& printer, Metrics& m)
{
    const int dpi = printer.resolution();
    const QRect paint = printer.pageLayout().paintRectPixels(dpi);
    m.Page = QRect(0, 0, paint.width(), paint.height());

    m.TitleFont = ReportFont(FListFont, 14, true);
    m.HeadFont = ReportFont(FListFont, 9, true);
    m.CellFont = ReportFont(FListFont, 9, false);
    m.FooterFont = ReportFont(FListFont, 8, false);
    // Measured against the printer, not the screen, so that the heights are in the same pixels as
    // the page.
    const QFontMetrics title(m.TitleFont, &printer);
    const QFontMetrics head(m.HeadFont, &printer);
    const QFontMetrics cell(m.CellFont, &printer);
    const QFontMetrics footer(m.FooterFont, &printer);

    // About 1/32 inch, at least one pixel; 300 dots per inch give 9. It is added above and below
    // the text for the row heights and taken off left and right when text is drawn.
    m.Padding = std::max(1, dpi / 32);
    m.TitleHeight = title.height() * 2;
    m.HeadHeight = head.height() + 2 * m.Padding;
    m.RowHeight = cell.height() + 2 * m.Padding;
    m.FooterHeight = footer.height() * 2;

    // Widths keep the screen's proportions at the paper's size; too wide a list is narrowed.
    const double listInches = ListWidth96() / 96.0;
    // Lists are narrowed but never widened. At 300 dots per inch a list of 1920 pixels needs 20 *
    // 300 = 6000; on a page of 3000 the scale is 0.5, and a column of 192 pixels becomes 300 wide.
    const double scale = listInches * dpi > m.Page.width() ? m.Page.width() / (listInches * dpi) : 1.0;
    int left = 0;
    m.Lefts.clear();
    m.Widths.clear();
    for (const TShownColumn& column : FList.Columns()) {
        // Rounded down, so the rounding cannot push the columns past the page's edge. Each left
        // edge is the sum of the rounded widths before it, which leaves no gaps between cells.
        const int width = static_cast<int>(std::floor(column.Width / 96.0 * dpi * scale));
        m.Lefts.push_back(left);
        m.Widths.push_back(width);
        left += width;
    }
    m.ListWidth = left;

    const int body = m.Page.height() - m.TitleHeight - m.HeadHeight - m.FooterHeight;
    // At least one row per page, even when the bands leave no room for one; this also keeps the
    // division below from dividing by zero.
    FRowsPerPage = std::max(1, body / m.RowHeight);
    const int rows = FList.RowCount();
    // Rounds up: 101 rows at 40 per page give (101 + 39) / 40 = 3 pages. An empty list still
    // prints one page with title, column titles and footer.
    FPageCount = std::max(1, (rows + FRowsPerPage - 1) / FRowsPerPage);
}

void TListReportPainter::Paint(QPrinter& printer, const std::function<void(int done, int pages)>& progress)
{
    Metrics metrics;
    Layout(printer, metrics);
    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(QStringLiteral("无法开始打印：打印机或输出文件无法打开"));
    for (int page = 0; page < FPageCount; ++page) {
        // Called before the page is painted, so the first argument is the number of pages already
        // done: 0 at the start, and never the full count.
        if (progress)
            progress(page, FPageCount);
        // Starting the painter already opens the first page; asking for a new one there would
        // leave a blank sheet in front.
        if (page > 0)
            printer.newPage();
        PaintPage(painter, metrics, page);
    }
    painter.end();
}

void TListReportPainter::PaintPage(QPainter& painter, const Metrics& m, int page)
{
    painter.setPen(Qt::black);
    painter.setFont(m.TitleFont);
    const QRect titleRect(0, 0, m.Page.width(), m.TitleHeight);
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(OneLine(FTitle), Qt::ElideRight, m.Page.width()));

    int top = m.TitleHeight;
    PaintTitleRow(painter, m, top);
    top += m.HeadHeight;

    // Must come after PaintTitleRow, which leaves the bold heading font set; PaintRow takes both
    // its font and its text measurements from the painter.
    painter.setFont(m.CellFont);
    // The third page at 40 rows per page starts at row 80, and ForRows stops at the list's end on
    // a shorter last page. The row number is not needed: PaintRow reads the active record, and TOP
    // moves down after each row.
    FList.ForRows(page * FRowsPerPage, FRowsPerPage, [&](int) {
        PaintRow(painter, m, top);
        top += m.RowHeight;
    });

    painter.setFont(m.FooterFont);
    // Placed from the page's bottom edge, so the footer stays in the same place when the last page
    // has few rows.
    const QRect footerRect(0, m.Page.height() - m.FooterHeight, m.Page.width(), m.FooterHeight);
    painter.drawText(footerRect, Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("第 %1 页，共 %2 页").arg(page + 1).arg(FPageCount));
}

void TListReportPainter::PaintTitleRow(QPainter& painter, const Metrics& m, int top)
{
    painter.setFont(m.HeadFont);
    const QFontMetrics metrics = painter.fontMetrics();
    for (int column = 0; column < FList.ColumnCount(); ++column) {
        const QRect cell(m.Lefts[column], top, m.Widths[column], m.HeadHeight);
        painter.fillRect(cell, QColor(0xE8, 0xE8, 0xE8));
        painter.drawRect(cell);
        const QRect text = cell.adjusted(m.Padding, 0, -m.Padding, 0);
        const TShownColumn& shown = FList.Columns()[column];
        painter.drawText(text, QtAlignmentOf(shown.TitleAlignment) | Qt::AlignVCenter,
                         metrics.elidedText(OneLine(shown.Title), Qt::ElideRight, text.width()));
    }
}

void TListReportPainter::PaintRow(QPainter& painter, const Metrics& m, int top)
{
    const QFontMetrics metrics = painter.fontMetrics();
    for (int column = 0; column < FList.ColumnCount(); ++column) {
        const QRect cell(m.Lefts[column], top, m.Widths[column], m.RowHeight);
        painter.drawRect(cell);
        const QRect text = cell.adjusted(m.Padding, 0, -m.Padding, 0);
        painter.drawText(text, QtAlignmentOf(FList.Columns()[column].Alignment) | Qt::AlignVCenter,
                         metrics.elidedText(OneLine(FList.Text(column)), Qt::ElideRight, text.width()));
    }
}
