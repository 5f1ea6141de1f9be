/*
 * Answers a box from its flags alone, without opening a window.
 */
#include "ReportedMessageBoxes.h"

int ReportedMessageBoxes::Show(const QString& text, const QString& caption, int flags)
{
    const MessageBoxLayout layout = MessageBoxLayout::OfFlags(flags);
    const bool error = layout.Icon == QMessageBox::Critical;
    // Once set, it stays set through later boxes.
    FErrorShown = FErrorShown || error;
    FOut << "vqhost: " << (error ? "error box" : "message box") << " \"" << caption << "\": " << text << Qt::endl;
    return layout.DefaultAnswer;
}
