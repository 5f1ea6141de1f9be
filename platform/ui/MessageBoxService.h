// The message-box service: message boxes with the flag values and answers of the Windows
// MessageBox call, replaceable so that tests answer them without a person.
#pragma once

#include "UiExport.h"

#include <QList>
#include <QMessageBox>
#include <QString>

// Buttons (low four bits).
constexpr int MB_OK = 0x0;
constexpr int MB_OKCANCEL = 0x1;
constexpr int MB_ABORTRETRYIGNORE = 0x2;
constexpr int MB_YESNOCANCEL = 0x3;
constexpr int MB_YESNO = 0x4;
constexpr int MB_RETRYCANCEL = 0x5;
// Icons.
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONEXCLAMATION = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;
// Default button.
constexpr int MB_DEFBUTTON1 = 0x000;
constexpr int MB_DEFBUTTON2 = 0x100;
constexpr int MB_DEFBUTTON3 = 0x200;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// What a message box with the given flags looks like: its icon, its buttons (as answers,
// left to right), the answer of its default button, and the answer when it is closed
// without a button (Escape, the close box).
struct VQ_UI_EXPORT MessageBoxLayout {
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QList<int> Buttons;
    int DefaultAnswer = IDOK;
    int EscapeAnswer = IDOK;

    static MessageBoxLayout OfFlags(int flags);
};

// Shows one message box and answers with the chosen button (IDOK, IDCANCEL, ...).
class VQ_UI_EXPORT IMessageBoxService {
public:
    virtual ~IMessageBoxService() = default;
    virtual int Show(const QString& text, const QString& caption, int flags) = 0;
};

// The real boxes: a modal QMessageBox over the active window. Texts are shown as plain
// text, never as rich text, because server messages reach these boxes.
class VQ_UI_EXPORT QMessageBoxService : public IMessageBoxService {
public:
    int Show(const QString& text, const QString& caption, int flags) override;
};

// The service in use: the one installed last, else the real boxes.
VQ_UI_EXPORT IMessageBoxService& MessageBoxService();
// Installs a service (nullptr: the real boxes again); answers the one it replaces. The
// caller keeps ownership.
VQ_UI_EXPORT IMessageBoxService* SetMessageBoxService(IMessageBoxService* service);
// Shows a box through the service in use.
VQ_UI_EXPORT int ShowMessageBox(const QString& text, const QString& caption, int flags);

// Installs a service for the lifetime of the guard and puts the previous one back.
class VQ_UI_EXPORT TScopedMessageBoxService {
public:
    explicit TScopedMessageBoxService(IMessageBoxService* service);
    ~TScopedMessageBoxService();
    TScopedMessageBoxService(const TScopedMessageBoxService&) = delete;
    TScopedMessageBoxService& operator=(const TScopedMessageBoxService&) = delete;

private:
    IMessageBoxService* FPrevious;
};
