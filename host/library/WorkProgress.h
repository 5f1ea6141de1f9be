#pragma once
// TWorkProgress: the progress of long work on the user-interface thread (an export, a print, a
// list refresh). Short work shows nothing; work still running after ShowDelay milliseconds
// shows a modal progress dialog, optionally with a cancel button. The work reports its
// steps; while the dialog is up each report lets the dialog repaint and take the user's cancel,
// and the modal dialog keeps every other window from reacting meanwhile.
#include "HostLibExport.h"

#include "Exception.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

// Raised by work that the user cancelled in its progress dialog; what it had written is gone.
class VQ_HOSTLIB_EXPORT EWorkCancelled : public Exception {
public:
    using Exception::Exception;
};

class VQ_HOSTLIB_EXPORT TWorkProgress {
public:
    // Work of TOTAL steps under CAPTION (the dialog's text); the dialog's window is PARENT's.
    // With CANCELLABLE the dialog has a cancel button.
    TWorkProgress(QWidget* parent, const QString& caption, qint64 total, bool cancellable);
    ~TWorkProgress();
    TWorkProgress(const TWorkProgress&) = delete;
    TWorkProgress& operator=(const TWorkProgress&) = delete;

    // DONE of the total steps are done. Answers false once the user has cancelled.
    bool Step(qint64 done);
    // Throws EWorkCancelled once the user has cancelled.
    void StepOrThrow(qint64 done);
    bool Cancelled() const { return FCancelled; }
    // Whether the dialog has been shown.
    bool Shown() const { return FDialog != nullptr; }

    // How long work runs before its dialog shows (1000 ms unless set; tests set 0).
    static int ShowDelay();
    static void SetShowDelay(int milliseconds);
    // Called with each dialog as it shows, and on each step while it is up (tests press its
    // cancel button there); an empty hook removes it.
    using TShownHook = std::function<void(QProgressDialog& dialog)>;
    static void SetShownHook(TShownHook hook);

private:
    void Show();

    QWidget* FParent;
    QString FCaption;
    qint64 FTotal;
    bool FCancellable;
    bool FCancelled = false;
    QElapsedTimer FClock;
    std::unique_ptr<QProgressDialog> FDialog;
};
