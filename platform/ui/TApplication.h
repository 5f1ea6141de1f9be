// TApplication: the application object shared by the host and the module; owns the forms
// created with it as owner and is the default error report of every dispatch boundary.
#pragma once

#include "TEvent.h"
#include "UiExport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>

class VQ_UI_EXPORT TApplication : public QObject {
    Q_OBJECT
public:
    // Becomes the current application object (the one Application() answers).
    explicit TApplication(QObject* parent = nullptr);
    // Frees the forms it still owns.
    ~TApplication() override;

    // The current application object; a default one (a child of the QCoreApplication) is
    // made on first use when the host has made none.
    static TApplication* Instance();

    // Caption of the default error report; the application's display name unless set.
    QString Title() const;
    void SetTitle(const QString& title);

    // Takes ownership of a form: it is freed with the application object unless freed before.
    void AddForm(QWidget* form);
    // Gives up ownership without freeing the form.
    void RemoveForm(QWidget* form);
    QList<QWidget*> Forms() const;

    // The default error report: hands the error to OnException when assigned, else shows its
    // message in a message box (error icon, OK). Never throws.
    void HandleException(std::exception_ptr error, QObject* sender = nullptr);
    // Runs work; an exception it raises is reported by HandleException and goes no further.
    // Answers whether work ended without an exception.
    bool SafeCall(const std::function<void()>& work, QObject* sender = nullptr);
    // Whether an error report is being shown (idle updates wait until it is closed).
    bool Reporting() const { return FReporting > 0; }

    // The message of any exception: Exception::Message, std::exception::what (UTF-8), or a
    // fixed text for anything else.
    static QString ExceptionMessage(std::exception_ptr error);

    // Replaces the default error report (sender, error).
    using TExceptionEvent = TEvent<void(QObject* Sender, std::exception_ptr Error)>;
    const TExceptionEvent& OnException() const { return FOnException; }
    void SetOnException(TExceptionEvent handler) { FOnException = std::move(handler); }

    // A message box through the message-box service; answers IDOK, IDCANCEL, ...
    int MessageBox(const QString& text, const QString& caption, int flags);

    // Processes the events that are waiting, then returns.
    void ProcessMessages();

private:
    void ShowError(const QString& message);

    QString FTitle;
    QList<QPointer<QWidget>> FForms;
    TExceptionEvent FOnException;
    int FReporting = 0;
};

// The current application object (TApplication::Instance()).
VQ_UI_EXPORT TApplication* Application();
// Runs work under the default error report of the current application object.
VQ_UI_EXPORT bool SafeCall(const std::function<void()>& work, QObject* sender = nullptr);
// Processes the events that are waiting, then returns.
VQ_UI_EXPORT void ProcessMessages();
