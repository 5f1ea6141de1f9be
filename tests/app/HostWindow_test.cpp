// The reference host's window closes with the module's form, and only when the form agreed.
#include "HostWindow.h"
#include "ScriptedServerConnection.h"
#include "TForm.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

TEST(HostWindow, shouldCloseOnlyWhenTheModulesFormAgreesToClose)
{
    ScriptedServerConnection server;
    // A QPointer turns null if closing deletes the form, so the test never holds a dangling
    // pointer.
    QPointer<TForm> form = new TForm;
    bool allow = false;
    // The handler captures allow by reference, so changing the variable later changes the form's
    // answer without installing a new handler.
    form->SetOnCloseQuery(TForm::TCloseQueryEvent([&allow](QObject*, bool& canClose) { canClose = allow; }));
    HostWindow host(form, &server);
    host.show();

    form->close();
    QApplication::processEvents();
    EXPECT_TRUE(host.isVisible()) << "the form refused to close";
    EXPECT_TRUE(form->isVisible());

    allow = true;
    form->close();
    QApplication::processEvents();
    // Only the host is checked here, because the form may no longer exist after an accepted close.
    EXPECT_FALSE(host.isVisible());
}

} // namespace
