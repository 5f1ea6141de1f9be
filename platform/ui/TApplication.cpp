/*
 * Keeps one current application object and gives the platform a place where exceptions stop.
 * SafeCall runs the work and passes whatever it throws to HandleException, which calls the
 * assigned handler or else shows a message box. Forms are held through guarded pointers, so one
 * destroyed elsewhere drops out of Forms() by itself. The free functions at the end forward to the
 * current object.
 */
#include "TApplication.h"

#include "Exception.h"
#include "MessageBoxService.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

QPointer<TApplication> currentApplication;

} // namespace

TApplication::TApplication(QObject* parent)
    : QObject(parent)
{
    currentApplication = this;
}

TApplication::~TApplication()
{
    // The list is emptied before the first delete, so code reached from a form's destructor finds
    // no half-destroyed forms in it. Deleting one form may take another with it; the guarded copy
    // then holds null for that one, and deleting null does nothing.
    const QList<QPointer<QWidget>> forms = FForms;
    FForms.clear();
    for (const QPointer<QWidget>& form : forms)
        delete form.data();
    if (currentApplication == this)
        currentApplication = nullptr;
}

TApplication* TApplication::Instance()
{
    if (!currentApplication)
        currentApplication = new TApplication(QCoreApplication::instance());
    return currentApplication;
}

QString TApplication::Title() const
{
    return FTitle.isEmpty() ? QGuiApplication::applicationDisplayName() : FTitle;
}

void TApplication::SetTitle(const QString& title)
{
    FTitle = title;
}

void TApplication::AddForm(QWidget* form)
{
    if (form == nullptr || Forms().contains(form))
        return;
    FForms.append(form);
}

void TApplication::RemoveForm(QWidget* form)
{
    FForms.removeIf([form](const QPointer<QWidget>& owned) { return owned == form; });
}

QList<QWidget*> TApplication::Forms() const
{
    QList<QWidget*> alive;
    for (const QPointer<QWidget>& form : FForms)
        if (form)
            alive.append(form);
    return alive;
}

QString TApplication::ExceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QCoreApplication::translate("TApplication", "An unknown error occurred.");
    }
}

void TApplication::HandleException(std::exception_ptr error, QObject* sender)
{
    if (!error)
        return;
    // A count rather than a flag, because a report can run an event loop in which another report
    // starts: it goes 1, 2, back to 1, and Reporting() stays true until the outer one ends.
    ++FReporting;
    try {
        if (FOnException.Assigned())
            FOnException(sender, error);
        else
            ShowError(ExceptionMessage(error));
    } catch (...) {
        // The replacement report failed: fall back to the box, and give up quietly if even
        // that fails, since nothing may leave a dispatch boundary.
        try {
            ShowError(ExceptionMessage(std::current_exception()));
        } catch (...) {
        }
    }
    --FReporting;
}

bool TApplication::SafeCall(const std::function<void()>& work, QObject* sender)
{
    try {
        work();
        return true;
    } catch (...) {
        // By the time false is returned the error has been reported; TForm::OfferKey relies on
        // this and treats the key as handled.
        HandleException(std::current_exception(), sender);
        return false;
    }
}

int TApplication::MessageBox(const QString& text, const QString& caption, int flags)
{
    return ShowMessageBox(text, caption, flags);
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents();
}

void TApplication::ShowError(const QString& message)
{
    ShowMessageBox(message, Title(), MB_ICONERROR | MB_OK);
}

TApplication* Application()
{
    return TApplication::Instance();
}

bool SafeCall(const std::function<void()>& work, QObject* sender)
{
    return Application()->SafeCall(work, sender);
}

void ProcessMessages()
{
    Application()->ProcessMessages();
}
