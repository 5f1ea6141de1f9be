#include "vqQuorvantelixSysm.h"
#include "ui_vqQuorvantelixSysm.h"

#include "FormFonts.h"
#include "StandardImages.h"
#include "TApplication.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>
#include <QTextEdit>

namespace {

TUsageDialogRunner& Runner()
{
    static TUsageDialogRunner runner;
    return runner;
}

QString ResourceText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// The window the dialog is centred on: the one that shows the application object's first
// visible form (the host's main window holds the workspace), else the active window.
QWidget* MainForm(const QWidget* dialog)
{
    for (QWidget* form : Application()->Forms())
        if (form != nullptr && form != dialog && form->isVisible())
            return form->window();
    QWidget* active = QApplication::activeWindow();
    return active != dialog ? active : nullptr;
}

} // namespace

TTvqQuorvantelixSysm::TTvqQuorvantelixSysm(TApplication* owner)
    : TForm(owner)
    , ui(std::make_unique<Ui::TvqQuorvantelixSysm>())
{
    ui->setupUi(this);
    Panel3 = ui->Panel3;
    Image1 = ui->Image1;
    lb_Caption = ui->lb_Caption;
    lb_Content = ui->lb_Content;
    pnl2 = ui->pnl2;
    RichEdit1 = ui->RichEdit1;
    pnl4 = ui->pnl4;
    btnClose = ui->btnClose;

    // A dialog border: fixed size, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(855, 536);
    setBackgroundRole(QPalette::Button);
    LoadResources();

    connect(btnClose, &QPushButton::clicked, this,
            [this] { SetModalResult(btnClose->property("ModalResult").toInt()); });
}

TTvqQuorvantelixSysm::~TTvqQuorvantelixSysm()
{
    BeginDestroy();
    if (FModalLoop)
        FModalLoop->quit();
}

void TTvqQuorvantelixSysm::LoadResources()
{
    Panel3->setFont(SongTiFont(12));
    pnl4->setFont(SongTiFont(12));
    QFont bold = SongTiFont(12);
    bold.setBold(true);
    lb_Caption->setFont(bold);
    RichEdit1->setFont(SansSerifChineseFont(13));

    const QPixmap picture(Image1->property("ImagePath").toString());
    Image1->setPixmap(picture.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    RichEdit1->setPlainText(ResourceText(RichEdit1->property("TextResource").toString()));
    // The panel is disabled so that the text can be neither focused, selected nor edited; the
    // text itself is still shown in the normal colours.
    QPalette palette = RichEdit1->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::Base, QPalette::WindowText})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    RichEdit1->setPalette(palette);

    // A two-state picture: the icon's disabled state is derived from its normal one.
    btnClose->setIcon(QIcon(StandardImages::Picture(TStockPicture::Close, 16)));
}

void TTvqQuorvantelixSysm::SetModalResult(int value)
{
    FModalResult = value;
    if (value != mrNone)
        close();
}

void TTvqQuorvantelixSysm::CentreOnMainForm()
{
    QRect area;
    if (const QWidget* main = MainForm(this))
        area = main->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (!area.isValid())
        return;
    // The window's frame is known only once it is shown: place it by its client area first,
    // then by its frame.
    if (!isVisible()) {
        move(area.center() - rect().center());
        return;
    }
    move(pos() + area.center() - frameGeometry().center());
}

void TTvqQuorvantelixSysm::ShowCentred()
{
    FModalResult = mrNone;
    CentreOnMainForm();
    show();
    CentreOnMainForm();
    // The one button has the focus, drawn as keyboard focus, so that Enter is seen to close.
    setAttribute(Qt::WA_KeyboardFocusChange);
    btnClose->setFocus(Qt::ActiveWindowFocusReason);
}

int TTvqQuorvantelixSysm::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    ShowCentred();
    QEventLoop loop;
    FModalLoop = &loop;
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    FModalLoop = nullptr;
    hide();
    return FModalResult;
}

void TTvqQuorvantelixSysm::keyPressEvent(QKeyEvent* event)
{
    // The close button is the cancel button: Escape presses it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && btnClose->property("Cancel").toBool()) {
        btnClose->click();
        return;
    }
    // It is also the dialog's default button: Enter presses it.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        btnClose->click();
        return;
    }
    TForm::keyPressEvent(event);
}

void TTvqQuorvantelixSysm::closeEvent(QCloseEvent* event)
{
    TForm::closeEvent(event);
    if (!event->isAccepted())
        return;
    // The close box answers cancel.
    if (FModalResult == mrNone)
        FModalResult = mrCancel;
    if (FModalLoop)
        FModalLoop->quit();
}

void SetUsageDialogRunner(TUsageDialogRunner runner)
{
    Runner() = std::move(runner);
}

bool ShowUsageInstructions()
{
    const std::unique_ptr<TTvqQuorvantelixSysm> dialog = std::make_unique<TTvqQuorvantelixSysm>(Application());
    const int result = Runner() ? Runner()(*dialog) : dialog->ShowModal();
    return result == mrOk;
}
