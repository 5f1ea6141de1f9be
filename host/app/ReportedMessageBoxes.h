#pragma once
// The message boxes of a run without a person (vqhost --screenshot): each box is written to
// standard error, caption and text, and answered at once with its default button, so that
// a box never waits for a click that cannot come. Whether a box was an error is kept for the
// exit code.
#include "MessageBoxService.h"

#include <QTextStream>

class ReportedMessageBoxes final : public IMessageBoxService {
public:
    explicit ReportedMessageBoxes(QTextStream& out) : FOut(out) {}

    int Show(const QString& text, const QString& caption, int flags) override;
    bool ErrorShown() const { return FErrorShown; }

private:
    QTextStream& FOut;
    bool FErrorShown = false;
};
