#pragma once
#include <functional>
// Not API: the page layout and painting of a printed list, used by TRepPrintAction.
#include <QFont>
#include <QString>

#include <vector>

class QPainter;
class QPrinter;
class TGridSnapshot;

// Paints a list onto a printer: the title at the top of every page, then the column titles
// (repeated on every page), as many rows as fit, and "第 n 页，共 m 页" at the bottom. The
// columns keep their proportions; a list wider than the page is narrowed to fit.
class TListReportPainter {
public:
    TListReportPainter(const TGridSnapshot& list, QString title, const QFont& listFont);

    // Turns PRINTER to landscape when the list is wider than a portrait page.
    void FitOrientation(QPrinter& printer) const;
    // Paints every page; throws Exception when the printer cannot be opened. PROGRESS, when
    // given, hears (pages painted, pages in all) before each page; what it throws ends the
    // painting and passes to the caller.
    void Paint(QPrinter& printer, const std::function<void(int done, int pages)>& progress = {});

    // After Paint: the pages painted and the rows on each full page.
    int PageCount() const { return FPageCount; }
    int RowsPerPage() const { return FRowsPerPage; }

    // Fonts with a Chinese fallback, so that Chinese text renders wherever the list's own
    // font has no such glyphs.
    static QFont ReportFont(const QFont& base, qreal pointSize, bool bold);

private:
    struct Metrics;
    void Layout(QPrinter& printer, Metrics& metrics);
    void PaintPage(QPainter& painter, const Metrics& metrics, int page);
    void PaintTitleRow(QPainter& painter, const Metrics& metrics, int top);
    void PaintRow(QPainter& painter, const Metrics& metrics, int top);
    int ListWidth96() const;

    const TGridSnapshot& FList;
    QString FTitle;
    QFont FListFont;
    int FPageCount = 0;
    int FRowsPerPage = 0;
};
