#include "vqComboBook.h"

#include "ServerConnection.h"
#include "TApplication.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

// The text an account set is shown with: its id in front of its name.
QString EntryText(const QString& code, const QString& caption)
{
    return code + u'_' + caption;
}

}  // namespace

TvqComboBook::TvqComboBook(QWidget* parent)
    : QWidget(parent), FCombo(new QComboBox(this)), FEditButton(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(FCombo, 1);
    layout->addWidget(FEditButton);
    FCombo->setEditable(false);
    FEditButton->setText(QStringLiteral("…"));
    FEditButton->setToolTip(QStringLiteral("刷新账套列表"));
    setFocusProxy(FCombo);
    SetItemHeight(FItemHeight);

    connect(FCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!FFilling)
            SafeCall([this, index] { UserChose(index); }, this);
    });
    connect(FEditButton, &QToolButton::clicked, this, [this] { SafeCall([this] { Reload(); }, this); });
}

TvqComboBook::~TvqComboBook() = default;

void TvqComboBook::SetValue(const QString& value)
{
    EnsureLoaded();
    const QString id = value.trimmed();
    ChangeValue(FCodes.contains(id) ? id : QString());
}

void TvqComboBook::SetBookType(const QString& bookType)
{
    if (bookType == FBookType)
        return;
    FBookType = bookType;
    FLoaded = false;
    if (ServerConnection())
        Reload();
}

void TvqComboBook::SetShowEditButton(bool show)
{
    FShowEditButton = show;
    FEditButton->setVisible(show);
}

void TvqComboBook::SetItemHeight(int height)
{
    FItemHeight = height;
    FCombo->view()->setStyleSheet(QStringLiteral("QAbstractItemView::item { min-height: %1px; }").arg(height));
}

void TvqComboBook::Reload()
{
    QStringList codes;
    QStringList captions;
    if (IServerConnection* connection = ServerConnection()) {
        for (const DictionaryItem& item : connection->Dictionary(FBookType)) {
            codes << item.code;
            captions << item.caption;
        }
    }
    FCodes = codes;
    FCaptions = captions;
    FLoaded = true;
    FFilling = true;
    FCombo->clear();
    for (qsizetype i = 0; i < FCodes.size(); ++i)
        FCombo->addItem(EntryText(FCodes[i], FCaptions[i]), FCodes[i]);
    FFilling = false;
    ChangeValue(FCodes.contains(FValue) ? FValue : QString());
    ShowChosen();
}

int TvqComboBook::GetBookGrant(int accountSetId) const
{
    IServerConnection* connection = ServerConnection();
    return connection ? connection->BookGrant(accountSetId) : 0;
}

void TvqComboBook::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The user sees the list from now on, so it has to be there.
    SafeCall([this] { EnsureLoaded(); }, this);
}

void TvqComboBook::EnsureLoaded()
{
    if (!FLoaded)
        Reload();
}

void TvqComboBook::ShowChosen()
{
    FFilling = true;
    FCombo->setCurrentIndex(FValue.isEmpty() ? -1 : static_cast<int>(FCodes.indexOf(FValue)));
    FFilling = false;
}

void TvqComboBook::ChangeValue(const QString& value)
{
    if (value == FValue) {
        ShowChosen();
        return;
    }
    FValue = value;
    ShowChosen();
    FOnChange(this);
    emit ValueChanged(FValue);
}

void TvqComboBook::UserChose(int index)
{
    ChangeValue(index >= 0 && index < FCodes.size() ? FCodes[index] : QString());
}
