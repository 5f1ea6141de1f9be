#pragma once
// TRepPrintAction: prints the list a grid shows (the node's caption as title, the column titles
// repeated on every page, the pages numbered), through a print preview or straight to a
// printer, and to a PDF file.
#include "RepGridAction.h"

#include <QString>

#include <functional>
#include <memory>

class QPrintPreviewDialog;
class QPrinter;
class QWidget;

class VQ_HOSTLIB_EXPORT TRepPrintAction : public TRepGridAction {
    Q_OBJECT
public:
    // Paints the whole report onto a printer that has been set up.
    using TPaintReport = std::function<void(QPrinter* printer)>;
    // Shows the preview of a report over PARENT and lets the user print it (the real one is a
    // QPrintPreviewDialog on PRINTER whose pages PAINT paints).
    using TPreviewHook = std::function<void(QWidget* parent, QPrinter& printer, const TPaintReport& paint)>;
    // Lets the user choose and set up PRINTER; answers false when the user cancels (the real
    // one is a QPrintDialog).
    using TPrintDialogHook = std::function<bool(QWidget* parent, QPrinter& printer)>;

    explicit TRepPrintAction(QObject* owner = nullptr);
    ~TRepPrintAction() override;

    // On: executing shows the print preview. Off: executing asks for a printer and prints.
    // Off by default.
    bool Preview() const;
    void SetPreview(bool preview);

    // Replace the dialogs (tests); an empty hook puts the real one back.
    void SetPreviewHook(TPreviewHook hook);
    void SetPrintDialogHook(TPrintDialogHook hook);

    // Paints the report onto PRINTER as it is set up. Throws Exception when it cannot be opened.
    // A long report shows its progress; with CANCELLABLE the user may cancel it there, and
    // then EWorkCancelled is thrown (a printer's job is aborted first).
    void PrintTo(QPrinter& printer, bool cancellable = false);
    // Writes the report as a PDF file at PATH (A4, landscape when the list is wider than a
    // portrait page). Throws EFileWriteError when the file cannot be written, EWorkCancelled when
    // the user cancels in the progress dialog; a failed or cancelled write leaves no file behind
    // and an earlier file of that name as it was.
    void PrintToPdf(const QString& path);

protected:
    // Shows the preview or the print dialog; does nothing without a grid.
    bool DoExecute() override;

private:
    void SetUpPrinter(QPrinter& printer);

    class Private;
    std::unique_ptr<Private> d;
};

// Gives a print preview most of the screen its parent is on, centred, with the pages as wide
// as the preview, so that a list can be read without zooming first.
VQ_HOSTLIB_EXPORT void SizePreviewForReading(QPrintPreviewDialog& dialog, const QWidget* parent);
