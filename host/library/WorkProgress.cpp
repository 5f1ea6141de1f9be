/*
 * Progress for long work that appears only when the work turns out to be slow. Construction starts
 * the clock, and each Step then decides whether to create the dialog, updates it and lets waiting
 * events run. A cancel seen there is stored, so later steps answer false at once. The delay and
 * the hook are file-level variables shared by all instances.
 */
#include "WorkProgress.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>

namespace {

int showDelay = 1000;
TWorkProgress::TShownHook shownHook;

// The dialog's range is an int: large totals are scaled down to it.
int Scaled(qint64 value, qint64 total)
{
    // Totals up to 10000 keep their own range. Above that, 1,500,000 of 3,000,000 becomes 5000 of
    // 10000.
    constexpr qint64 kRange = 10000;
    if (total <= kRange)
        return static_cast<int>(std::clamp<qint64>(value, 0, total));
    return static_cast<int>(std::clamp<qint64>(value, 0, total) * kRange / total);
}

}  // namespace

// The total is raised to at least 1, because a range of 0 to 0 would make Qt show a busy
// indicator.
TWorkProgress::TWorkProgress(QWidget* parent, const QString& caption, qint64 total, bool cancellable)
    : FParent(parent), FCaption(caption), FTotal(std::max<qint64>(total, 1)), FCancellable(cancellable)
{
    FClock.start();
}

TWorkProgress::~TWorkProgress() = default;

int TWorkProgress::ShowDelay()
{
    return showDelay;
}

void TWorkProgress::SetShowDelay(int milliseconds)
{
    showDelay = std::max(0, milliseconds);
}

void TWorkProgress::SetShownHook(TShownHook hook)
{
    shownHook = std::move(hook);
}

void TWorkProgress::Show()
{
    FDialog = std::make_unique<QProgressDialog>(FParent);
    FDialog->setWindowTitle(FCaption);
    FDialog->setLabelText(FCaption);
    FDialog->setWindowModality(Qt::ApplicationModal);
    // Otherwise reaching the maximum would reset and hide the dialog.
    FDialog->setAutoClose(false);
    FDialog->setAutoReset(false);
    FDialog->setMinimumDuration(0);
    FDialog->setRange(0, Scaled(FTotal, FTotal));
    if (FCancellable)
        FDialog->setCancelButtonText(QStringLiteral("取消"));
    else
        FDialog->setCancelButton(nullptr);
    FDialog->show();
}

bool TWorkProgress::Step(qint64 done)
{
    if (FCancelled)
        return false;
    if (!FDialog) {
        if (FClock.elapsed() < showDelay)
            return true;
        Show();
        if (shownHook)
            shownHook(*FDialog);
    } else if (shownHook) {
        shownHook(*FDialog);
    }
    FDialog->setValue(Scaled(done, FTotal));
    // Lets the dialog repaint and take a press of its cancel button; the modal dialog keeps the
    // rest of the window from reacting.
    QApplication::processEvents();
    FCancelled = FCancellable && FDialog->wasCanceled();
    return !FCancelled;
}

void TWorkProgress::StepOrThrow(qint64 done)
{
    if (!Step(done))
        throw EWorkCancelled(QStringLiteral("%1：已取消").arg(FCaption));
}
