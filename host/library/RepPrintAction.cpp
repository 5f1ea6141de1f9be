#include "RepPrintAction.h"

#include "GridSnapshot.h"
#include "ListReportPainter_p.h"
#include "StagedFile.h"
#include "WorkProgress.h"

#include "DataErrors.h"
#include "TApplication.h"
#include "TDBGridEh.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QPrinter>

#include <cerrno>

namespace {

void RealPreview(QWidget* parent, QPrinter& printer, const TRepPrintAction::TPaintReport& paint)
{
    QPrintPreviewDialog dialog(&printer, parent);
    SizePreviewForReading(dialog, parent);
    // The preview paints inside its own event handling: errors are reported there, not thrown
    // through Qt's event loop.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter* target) { SafeCall([&] { paint(target); }); });
    // Blocks until the preview closes, so PRINTER and PAINT, which the dialog and the lambda hold
    // by pointer and reference, stay valid for as long as they are used.
    dialog.exec();
}

bool RealPrintDialog(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// A PDF that was written to the end finishes with its end-of-file marker; a write that ran
// out of room stops before it.
bool PdfIsComplete(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    // Looks at the last 32 bytes: a file of 1000 bytes is read from 968, one of 20 bytes from its
    // start.
    file.seek(std::max<qint64>(0, file.size() - 32));
    return file.readAll().contains("%%EOF");
}

}  // namespace

void SizePreviewForReading(QPrintPreviewDialog& dialog, const QWidget* parent)
{
    const QScreen* screen = parent != nullptr && parent->screen() != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // Qt opens its preview small, with the whole page shrunk into it: most of the screen and
    // pages as wide as the preview make a list readable at once.
    const QRect area = screen->availableGeometry();
    // An available area of 1920 by 1040 gives a preview of 1632 by 884.
    const QSize size(area.width() * 85 / 100, area.height() * 85 / 100);
    dialog.resize(size);
    // move takes the top left corner, hence half the size is subtracted from the centre.
    dialog.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    if (auto* pages = dialog.findChild<QPrintPreviewWidget*>())
        pages->fitToWidth();
}

class TRepPrintAction::Private {
public:
    bool Preview = false;
    TPreviewHook PreviewHook;
    TPrintDialogHook PrintDialogHook;
};

TRepPrintAction::TRepPrintAction(QObject* owner) : TRepGridAction(owner), d(std::make_unique<Private>()) {}

TRepPrintAction::~TRepPrintAction() = default;

bool TRepPrintAction::Preview() const
{
    return d->Preview;
}

void TRepPrintAction::SetPreview(bool preview)
{
    d->Preview = preview;
}

void TRepPrintAction::SetPreviewHook(TPreviewHook hook)
{
    d->PreviewHook = std::move(hook);
}

void TRepPrintAction::SetPrintDialogHook(TPrintDialogHook hook)
{
    d->PrintDialogHook = std::move(hook);
}

// Page size and margins are set before FitOrientation receives the printer, so that the list is
// compared with the page really used. The snapshot serves the orientation alone; PrintTo takes its
// own.
void TRepPrintAction::SetUpPrinter(QPrinter& printer)
{
    printer.setDocName(Title());
    printer.setCreator(QStringLiteral("vqQuorvantelix"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    const TGridSnapshot list = Snapshot();
    TListReportPainter(list, Title(), Grid() ? Grid()->font() : QFont()).FitOrientation(printer);
}

void TRepPrintAction::PrintTo(QPrinter& printer, bool cancellable)
{
    const TGridSnapshot list = Snapshot();
    TListReportPainter painter(list, Title(), Grid() ? Grid()->font() : QFont());
    std::unique_ptr<TWorkProgress> progress;
    try {
        // The dialog is created at the first call because the number of pages is not known before
        // Paint reports it. An exception from StepOrThrow ends the painting.
        painter.Paint(printer, [&](int done, int pages) {
            if (!progress)
                progress = std::make_unique<TWorkProgress>(DialogParent(), QStringLiteral("正在打印“%1”").arg(Title()),
                                                           pages, cancellable);
            progress->StepOrThrow(done);
        });
    } catch (const EWorkCancelled&) {
        // Only a native printer has a job to abort; for PDF output the staged file deals with the
        // remains.
        if (printer.outputFormat() == QPrinter::NativeFormat)
            printer.abort();
        throw;
    }
}

void TRepPrintAction::PrintToPdf(const QString& path)
{
    TStagedFile file(path);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file.TempPath());
        SetUpPrinter(printer);
        errno = 0;
        try {
            PrintTo(printer, true);
        } catch (const EWorkCancelled&) {
            throw;   // the staged file goes: nothing is left behind
        } catch (const EDataLayerError&) {
            throw;   // a data error is the data's, not the file's
        } catch (const Exception&) {
            throw TStagedFile::Error(path, TStagedFile::ReasonOfErrno(errno));
        }
    }
    if (!PdfIsComplete(file.TempPath()))
        throw TStagedFile::Error(path, TStagedFile::ReasonOfErrno(errno));
    file.Commit();
}

bool TRepPrintAction::DoExecute()
{
    if (!Grid())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer);
    if (d->Preview) {
        // A preview may ask for painting more than once, for instance after the user changes the
        // page; each request takes a new snapshot. PrintTo is not cancellable here, by its default
        // argument.
        const TPaintReport paint = [this](QPrinter* target) { PrintTo(*target); };
        (d->PreviewHook ? d->PreviewHook : RealPreview)(DialogParent(), printer, paint);
        return true;
    }
    if ((d->PrintDialogHook ? d->PrintDialogHook : RealPrintDialog)(DialogParent(), printer)) {
        try {
            PrintTo(printer, true);
        } catch (const EWorkCancelled&) {
            // The user cancelled: the job is aborted, nothing to report.
        }
    }
    return true;
}
