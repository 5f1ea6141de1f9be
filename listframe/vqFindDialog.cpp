// TvqFindDialog: the modal find dialog of the list frame.
#include "vqFindDialog.h"

#include "DelimitedText.h"
#include "TApplication.h"
#include "vqComboBoxValue.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

TvqFindDialog::TRunner& InstalledRunner()
{
    // One runner shared by all dialogs, created on first use and empty until SetRunner fills it.
    static TvqFindDialog::TRunner runner;
    return runner;
}

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product is formed in 64 bits, since two int factors can exceed the int range before the
    // division brings the result back.
    const long long product = static_cast<long long>(a) * b;
    const long long half = (c < 0 ? -c : c) / 2;
    const bool negative = (product < 0) != (c < 0);
    // Rounding works on the magnitude and the sign is put back last, so that halves move away from
    // zero on both sides: -5 * 1 / 2 gives (5 + 1) / 2 = 3, then -3.
    const long long magnitude = (product < 0 ? -product : product) + half;
    const long long quotient = magnitude / (c < 0 ? -c : c);
    return static_cast<int>(negative ? -quotient : quotient);
}

const QString& AlphabetLine()
{
    // HorizontalUnit divides by 52, the number of letters here; the two must change together.
    static const QString line = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return line;
}

// The font of the application's main form (the first form it owns), else the default font.
QFont MainFormFont()
{
    const QList<QWidget*> forms = Application()->Forms();
    for (QWidget* form : forms)
        if (form)
            return form->font();
    return QApplication::font();
}

void CentreOnScreen(QWidget* form)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame geometry includes the title bar and borders, and move() places the frame's corner,
    // so the whole window is centred and not just its contents.
    QRect frame = form->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    form->move(frame.topLeft());
}

} // namespace

TvqFindDialog::TvqFindDialog(QObject* AOwner) : QObject(AOwner)
{
    BuildForm();
}

TvqFindDialog::~TvqFindDialog()
{
    // The form may be a child of the owner's window, which can delete it first. The QPointer is
    // then null and the delete does nothing; without an owner widget this is what frees the form.
    delete FForm.data();
}

int TvqFindDialog::HorizontalUnit(const QFont& font)
{
    return QFontMetrics(font).horizontalAdvance(AlphabetLine()) / 52;
}

int TvqFindDialog::VerticalUnit(const QFont& font)
{
    return QFontMetrics(font).height();
}

void TvqFindDialog::BuildForm()
{
    // A window of its own, kept above the window of the frame that owns the dialog.
    QWidget* owner = qobject_cast<QWidget*>(parent());
    FForm = new QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                                     | Qt::WindowCloseButtonHint);
    FForm->setObjectName(QStringLiteral("vqFindDialogForm"));
    FForm->setWindowTitle(QStringLiteral("查找"));
    // Set before anything is measured or created, because the units below and the controls' size
    // hints depend on this font.
    FForm->setFont(MainFormFont());

    const int w = HorizontalUnit(FForm->font());
    const int h = VerticalUnit(FForm->font());
    // Horizontal positions are in quarters of the horizontal unit and vertical ones in eighths of
    // the vertical unit. With units of 7 and 16, a button of 50 by 14 becomes 88 (87.5 rounded) by
    // 28 pixels.
    const auto hx = [w](int x) { return MulDiv(x, w, 4); };
    const auto vy = [h](int y) { return MulDiv(y, h, 8); };

    auto* findLabel = new QLabel(QStringLiteral("查找内容"), FForm);
    findLabel->setObjectName(QStringLiteral("lblFindText"));
    findLabel->move(hx(8), vy(12));
    findLabel->adjustSize();

    FFindEdit = new QLineEdit(FForm);
    FFindEdit->setObjectName(QStringLiteral("FFindEdit"));
    FFindEdit->setMaxLength(255);
    FFindEdit->setGeometry(hx(48), vy(12) - 4, hx(124), FFindEdit->sizeHint().height());
    findLabel->setBuddy(FFindEdit);

    auto* scopeLabel = new QLabel(QStringLiteral("查找范围"), FForm);
    scopeLabel->setObjectName(QStringLiteral("lblScope"));
    // Each row starts from the actual bottom of the one above, so a taller font pushes the rest
    // down. The label sits 4 pixels lower than its box, as in the first row.
    scopeLabel->move(hx(8), FFindEdit->y() + FFindEdit->height() + 16);
    scopeLabel->adjustSize();

    FScopeCombo = new TvqComboBoxValue(FForm);
    FScopeCombo->setObjectName(QStringLiteral("FScopeCombo"));
    FScopeCombo->setEditable(false);
    FScopeCombo->setMaxVisibleItems(24);
    FScopeCombo->setGeometry(hx(48), FFindEdit->y() + FFindEdit->height() + 12, hx(124),
                             FScopeCombo->sizeHint().height());
    scopeLabel->setBuddy(FScopeCombo);

    const int buttonTop = FScopeCombo->y() + FScopeCombo->height() + 15;
    FFindButton = new QPushButton(QStringLiteral("查找"), FForm);
    FFindButton->setObjectName(QStringLiteral("btnFind"));
    FFindButton->setGeometry(hx(63), buttonTop, hx(50), vy(14));
    // As the default button it is pressed by Enter from the edit box.
    FFindButton->setDefault(true);
    FFindButton->setAutoDefault(true);
    connect(FFindButton, &QPushButton::clicked, this, [this] {
        // The button is a dispatch boundary: an error of the search is reported and the
        // dialog stays open.
        SafeCall([this] { FindButtonClick(); }, this);
    });

    FCancelButton = new QPushButton(QStringLiteral("取消"), FForm);
    FCancelButton->setObjectName(QStringLiteral("btnCancel"));
    FCancelButton->setGeometry(hx(117), buttonTop, hx(50), vy(14));
    // Without this, Cancel would become the default button when it gets the focus, and Enter there
    // would cancel instead of find.
    FCancelButton->setAutoDefault(false);
    connect(FCancelButton, &QPushButton::clicked, FForm.data(), &QDialog::reject);

    // The height follows from the buttons' bottom edge, so it has to be set after the rows are
    // laid out.
    FForm->setFixedSize(hx(180), FCancelButton->y() + FCancelButton->height() + 13);

    // Tab order of the layout, so that the edit box has the focus when the dialog opens.
    QWidget::setTabOrder(FFindEdit, FScopeCombo);
    QWidget::setTabOrder(FScopeCombo, FFindButton);
    QWidget::setTabOrder(FFindButton, FCancelButton);
    FFindEdit->setFocus();
}

void TvqFindDialog::AddScope(const QString& Value, const QString& Caption)
{
    // The combo box takes the caption first, the reverse of this method's order.
    FScopeCombo->AddItemValue(Caption, Value);
}

QString TvqFindDialog::FindText() const
{
    return TrimBlanks(FFindEdit->text());
}

void TvqFindDialog::SetFindText(const QString& Value)
{
    FFindEdit->setText(Value);
}

QString TvqFindDialog::ScopeValue() const
{
    return FScopeCombo->Value();
}

void TvqFindDialog::SetScopeValue(const QString& Value)
{
    FScopeCombo->SetValue(Value);
    // With no scopes added yet there is no first entry to fall back on, and the text is kept; so
    // add the scopes before choosing one.
    if (FScopeCombo->ItemIndex() < 0 && FScopeCombo->Count() > 0) {
        FScopeCombo->SetItemIndex(0);
        FFindEdit->clear();
    }
}

void TvqFindDialog::FindButtonClick()
{
    // The form is left open, so the user can search again; without a handler the click does
    // nothing.
    if (FOnFind.Assigned())
        FOnFind(this);
}

void TvqFindDialog::Execute()
{
    CentreOnScreen(FForm);
    // The form is reused and keeps its last text; selecting it lets the user type over it.
    FFindEdit->selectAll();
    FFindEdit->setFocus();
    if (const TRunner& runner = InstalledRunner()) {
        FForm->show();
        runner(*this);
        // The form can be deleted while the runner works, which clears the QPointer.
        if (FForm)
            FForm->hide();
        return;
    }
    // The result code is dropped: searches have already run through OnFind, and closing only ends
    // the loop.
    FForm->exec();
}

TvqFindDialog::TRunner TvqFindDialog::SetRunner(TRunner Runner)
{
    // The old runner is moved out before the new one takes its place, and the caller gets it to
    // put back later.
    TRunner previous = std::move(InstalledRunner());
    InstalledRunner() = std::move(Runner);
    return previous;
}

TScopedFindDialogRunner::TScopedFindDialogRunner(TvqFindDialog::TRunner Runner)
    : FPrevious(TvqFindDialog::SetRunner(std::move(Runner)))
{
}

TScopedFindDialogRunner::~TScopedFindDialogRunner()
{
    // Scopes must end in the reverse order of their creation. If an outer one ended first, the
    // inner one would put the outer's runner back after its lifetime.
    TvqFindDialog::SetRunner(std::move(FPrevious));
}
