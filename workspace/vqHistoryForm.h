// TvqHistoryForm: the window that shows an account set's audit trail beside the workspace: a
// tool bar (refresh, find, export, print, close), a line saying whether the trail holds, and
// the trail as a list.
#pragma once

#include "TForm.h"
#include "WorkspaceExport.h"

#include <QString>
#include <memory>

class QFrame;
class QLabel;
class QToolButton;
class TImageList;
class TRepExportExcel;
class TRepPrintAction;
class TvqHistoryFrame;

namespace Ui {
class vqHistoryForm;
}

// Caption of the window, its print-out and its export.
inline const QString HistoryCaption = QStringLiteral("操作记录");

class VQ_WORKSPACE_EXPORT TvqHistoryForm : public TForm {
    Q_OBJECT
public:
    // Builds the window from its resource; it is a window of its own (no parent), not shown.
    TvqHistoryForm();
    ~TvqHistoryForm() override;

    // --- Components ---
    QFrame* ToolBar1 = nullptr;
    QToolButton* btnRefresh = nullptr;
    QToolButton* btnFind = nullptr;
    QToolButton* btnExcel = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnClose = nullptr;
    QLabel* lblTrailCheck = nullptr;
    TvqHistoryFrame* HistoryList = nullptr;
    TImageList* ImageList = nullptr;
    TRepPrintAction* actReportPrint = nullptr;
    TRepExportExcel* actExportExcel = nullptr;

    // Reads the trail of the account set (its id, and its name for the title) into the list;
    // answers the code of the answer (see TvqHistoryFrame::LastCode). Shows nothing.
    int LoadAccountSet(int AccountSetId, const QString& AccountSetName);
    int AccountSetId() const { return FAccountSetId; }

    // The list's request text: "<Params FundID=".."/>"; false before an account set is given.
    bool GetHistoryParams(QString& Params);

private:
    void BuildComponents();
    void HistoryLoaded(QObject* Sender);

    std::unique_ptr<Ui::vqHistoryForm> ui;
    int FAccountSetId = 0;
};
