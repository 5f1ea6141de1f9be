// TTvqQuorvantelixSysm: the usage-instructions dialog of the workspace: what the switch does,
// the order of the work, and what the server checks before it confirms or undoes a switch.
#pragma once

#include "TForm.h"
#include "WorkspaceExport.h"

#include <QPointer>
#include <functional>
#include <memory>

class QEventLoop;
class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;
class TApplication;

namespace Ui {
class TvqQuorvantelixSysm;
}

// Modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

class VQ_WORKSPACE_EXPORT TTvqQuorvantelixSysm : public TForm {
    Q_OBJECT
public:
    // A dialog owned by the application object (form resource object "TvqQuorvantelixSysm").
    explicit TTvqQuorvantelixSysm(TApplication* owner);
    ~TTvqQuorvantelixSysm() override;

    // Components.
    QFrame* Panel3 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lb_Caption = nullptr;
    QLabel* lb_Content = nullptr;
    QFrame* pnl2 = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    QFrame* pnl4 = nullptr;
    QPushButton* btnClose = nullptr;

    // The result the dialog closed with; setting a non-zero one closes it.
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value);

    // Places the dialog at the centre of the application's main form (of the screen without
    // one), shows it, and waits until it closes; answers its modal result.
    int ShowModal();
    // Places and shows the dialog without waiting (for tests, which then close it themselves).
    void ShowCentred();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadResources();
    void CentreOnMainForm();

    std::unique_ptr<Ui::TvqQuorvantelixSysm> ui;
    int FModalResult = mrNone;
    QPointer<QEventLoop> FModalLoop;
};

// How a usage dialog is shown modally: answers its modal result once it has closed.
using TUsageDialogRunner = std::function<int(TTvqQuorvantelixSysm& dialog)>;
// Replaces the way the dialog is shown (tests answer it without a modal loop); an empty
// runner restores ShowModal.
VQ_WORKSPACE_EXPORT void SetUsageDialogRunner(TUsageDialogRunner runner);

// Creates the dialog owned by the application object, shows it modally, frees it when it
// closes (also on error); true when it closed with OK.
VQ_WORKSPACE_EXPORT bool ShowUsageInstructions();
