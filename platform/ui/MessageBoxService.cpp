/*
 * Shows modal message boxes driven by a Windows-style flag word and answers with Windows button
 * codes. The flags are first decoded into a layout of icon, buttons, default answer and escape
 * answer, from which a QMessageBox is then built and run. Callers reach it through a replaceable
 * service held in one file-wide pointer, so a substitute sees the same text, caption and flags as
 * the real boxes.
 */
#include "MessageBoxService.h"

#include <QApplication>
#include <QHash>
#include <QPushButton>

namespace {

// Not owned: an installed service must outlive its installation. Null selects the real boxes.
IMessageBoxService* installedService = nullptr;

QList<int> ButtonsOfType(int type)
{
    switch (type) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    // Takes MB_OK and unknown types alike, so the list is never empty; OfFlags relies on that when
    // it calls first().
    default: return {IDOK};
    }
}

QMessageBox::Icon IconOfFlags(int flags)
{
    switch (flags & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Windows closes a box with Escape only when it has a Cancel button, or OK alone.
int EscapeAnswerOf(const QList<int>& buttons)
{
    if (buttons.contains(IDCANCEL))
        return IDCANCEL;
    if (buttons == QList<int>{IDOK})
        return IDOK;
    return 0;
}

QMessageBox::StandardButton StandardButtonOf(int answer)
{
    switch (answer) {
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::Ok;
    }
}

// The window a box belongs to: the active one, unless that is a passing window that takes no
// focus (the busy indicator of a server call), which may go while the box is still up.
QWidget* BoxOwner()
{
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
        return nullptr;
    return active;
}

} // namespace

MessageBoxLayout MessageBoxLayout::OfFlags(int flags)
{
    MessageBoxLayout layout;
    layout.Icon = IconOfFlags(flags);
    layout.Buttons = ButtonsOfType(flags & 0xF);
    // The default button is a zero-based position, not an answer. For MB_YESNO | MB_ICONQUESTION |
    // MB_DEFBUTTON2 (0x124) the type is 4, the icon bits are 0x20 and the index is 1, which picks
    // IDNO. An index past the last button falls back to the first.
    const int defaultIndex = (flags >> 8) & 0xF;
    layout.DefaultAnswer = layout.Buttons.value(defaultIndex, layout.Buttons.first());
    layout.EscapeAnswer = EscapeAnswerOf(layout.Buttons);
    return layout;
}

int QMessageBoxService::Show(const QString& text, const QString& caption, int flags)
{
    const MessageBoxLayout layout = MessageBoxLayout::OfFlags(flags);
    QMessageBox box(BoxOwner());
    box.setTextFormat(Qt::PlainText);
    box.setIcon(layout.Icon);
    box.setWindowTitle(caption);
    box.setText(text);
    // Maps each button back to its answer code, since the box reports the clicked button as a
    // pointer.
    QHash<QAbstractButton*, int> answers;
    for (int answer : layout.Buttons) {
        QPushButton* button = box.addButton(StandardButtonOf(answer));
        answers.insert(button, answer);
        if (answer == layout.DefaultAnswer)
            box.setDefaultButton(button);
        if (answer == layout.EscapeAnswer)
            box.setEscapeButton(button);
    }
    box.exec();
    // Without a known clicked button the escape answer is returned, or IDCANCEL when that is 0, so
    // the result is never 0.
    return answers.value(box.clickedButton(), layout.EscapeAnswer ? layout.EscapeAnswer : IDCANCEL);
}

IMessageBoxService& MessageBoxService()
{
    static QMessageBoxService realBoxes;
    return installedService ? *installedService : realBoxes;
}

IMessageBoxService* SetMessageBoxService(IMessageBoxService* service)
{
    IMessageBoxService* previous = installedService;
    installedService = service;
    return previous;
}

int ShowMessageBox(const QString& text, const QString& caption, int flags)
{
    return MessageBoxService().Show(text, caption, flags);
}

TScopedMessageBoxService::TScopedMessageBoxService(IMessageBoxService* service)
    : FPrevious(SetMessageBoxService(service))
{
}

TScopedMessageBoxService::~TScopedMessageBoxService()
{
    // Puts back whatever was installed at construction, so nested guards must end in reverse
    // order.
    SetMessageBoxService(FPrevious);
}
