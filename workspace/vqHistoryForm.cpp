/*
 * Wires a trail list to tool buttons and a check line, and loads one account set at a time.
 * LoadAccountSet stores the id and refreshes the list; the list then asks GetHistoryParams for its
 * request text and, once answered, calls HistoryLoaded, which fills and colours the check line.
 */
#include "vqHistoryForm.h"
#include "ui_vqHistoryForm.h"

#include "ActionLink.h"
#include "ClientAlign.h"
#include "FormFonts.h"
#include "Hints.h"
#include "ListReportActions.h"
#include "StandardImages.h"
#include "TAction.h"
#include "TImageList.h"
#include "vqHistoryFrame.h"

#include <QLabel>
#include <QStackedLayout>
#include <QToolButton>

namespace {

// The line above the list names a trail that does not hold in red.
const QString& TrailHoldsLine()
{
    static const QString line = QStringLiteral("轨迹核对：一致");
    return line;
}

} // namespace

TvqHistoryForm::TvqHistoryForm() : TForm(static_cast<QWidget*>(nullptr)), ui(std::make_unique<Ui::vqHistoryForm>())
{
    ui->setupUi(this);
    setFont(SongTiFont(12));
    BuildComponents();
}

TvqHistoryForm::~TvqHistoryForm()
{
    BeginDestroy();
    // The list belongs to the form and outlives this body, so its handler is cleared to keep it
    // from calling HistoryLoaded on a half-destroyed form.
    HistoryList->SetOnLoaded({});
}

void TvqHistoryForm::BuildComponents()
{
    ToolBar1 = ui->ToolBar1;
    btnRefresh = ui->btnRefresh;
    btnFind = ui->btnFind;
    btnExcel = ui->btnExcel;
    btnPrint = ui->btnPrint;
    btnClose = ui->btnClose;
    lblTrailCheck = ui->lblTrailCheck;
    setBackgroundRole(QPalette::Button);

    ImageList = StandardImages::WorkspaceToolBar(this);
    ImageList->setObjectName(QStringLiteral("ImageList"));

    // Must come before AlignClient, which needs a client area to be found: ClientAreaOf answers
    // nullptr for a parent that has only some other layout.
    ui->ClientLayout->addLayout(MakeClientArea(this), 1);
    HistoryList = new TvqHistoryFrame(this);
    HistoryList->SetOnGetParams(TGetParamsEvent(this, &TvqHistoryForm::GetHistoryParams));
    HistoryList->SetOnLoaded(TNotifyEvent(this, &TvqHistoryForm::HistoryLoaded));
    AlignClient(HistoryList);

    LinkAction(btnRefresh, HistoryList->acRefresh, ImageList);
    LinkAction(btnFind, HistoryList->acFind, ImageList);
    LinkAction(btnClose, HistoryList->acClose, ImageList);

    actReportPrint = MakeListPrintAction(this, btnPrint, ImageList);
    actExportExcel = MakeListExportAction(this, btnExcel, ImageList);
}

int TvqHistoryForm::LoadAccountSet(int AccountSetId, const QString& AccountSetName)
{
    // Stored before the refresh because GetHistoryParams reads it. With an id of 0 or less the
    // request is refused, and the code returned below is still that of the previous answer.
    FAccountSetId = AccountSetId;
    const QString title = AccountSetName.isEmpty() ? QStringLiteral("%1 — 账套 %2").arg(HistoryCaption).arg(AccountSetId)
                                                   : QStringLiteral("%1 — %2").arg(HistoryCaption, AccountSetName);
    setWindowTitle(title);
    BindListReportActions(actReportPrint, actExportExcel, HistoryList->DBGridEh1, title);
    HistoryList->RefreshFrame();
    return HistoryList->LastCode();
}

bool TvqHistoryForm::GetHistoryParams(QString& Params)
{
    if (FAccountSetId <= 0)
        return false;
    Params = QStringLiteral("<Params FundID=\"%1\"/>").arg(FAccountSetId);
    return true;
}

void TvqHistoryForm::HistoryLoaded(QObject* Sender)
{
    // LoadHistory has already shown a message for a failed answer, so the line keeps its earlier
    // text and colour.
    if (HistoryList->LastCode() < 0)
        return;
    const QString line = HistoryList->LastMessage();
    lblTrailCheck->setText(line);
    // What differs may be longer than the window: the whole of it is the tool tip.
    lblTrailCheck->setToolTip(PlainToolTip(line));
    QPalette palette = lblTrailCheck->palette();
    // Only an exact match counts as holding. The normal colour comes from the form's palette, as
    // the label's own may still be red from an earlier load.
    palette.setColor(QPalette::WindowText, line == TrailHoldsLine() ? this->palette().color(QPalette::WindowText) : QColor(Qt::red));
    lblTrailCheck->setPalette(palette);
}
