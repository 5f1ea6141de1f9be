/*
 * Offers the entries of a server dictionary in a drop-down list and keeps the chosen entry's id as
 * the value. The list is read at the first show or SetValue, whichever comes first, and again
 * through Reload. A user's pick, SetValue and Reload all end in ChangeValue, which stores the id,
 * lets ShowChosen bring the box in line and then notifies. The filling flag keeps index signals
 * caused by this code from being taken for a user's pick.
 */
#include "vqComboBook.h"

#include "Hints.h"
#include "ServerConnection.h"
#include "TApplication.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

// The text an account set is shown with: its id in front of its name.
QString EntryText(const QString& code, const QString& caption)
{
    return code + u'_' + caption;
}

}  // namespace

namespace {

// Shows a chosen name too long for the box ending in "…", not cut through a character; the
// whole name is the box's tool tip.
class ElidingComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect text = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        // Only the style option's copy is shortened, so currentText() still gives ShowChosen the
        // whole name for the tool tip.
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, text.width() - 2);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

} // namespace

class TvqComboBook::Private {
public:
    explicit Private(TvqComboBook* owner) : combo(new ElidingComboBox(owner)), editButton(new QToolButton(owner)) {}

    QComboBox* combo;
    QToolButton* editButton;
    // Empty or one of codes once Reload has finished; the box's index only mirrors it.
    QString value;
    QString bookType = QStringLiteral("用户账套");
    int entryId = 0;
    bool multiSelect = false;
    bool showEditButton = true;
    int itemHeight = 16;
    bool loaded = false;
    bool filling = false;   // the list is being changed by the chooser itself, not by the user
    QStringList codes;
    QStringList captions;
    TNotifyEvent onChange;
};

TvqComboBook::TvqComboBook(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(d->combo, 1);
    layout->addWidget(d->editButton);
    d->combo->setEditable(false);
    d->editButton->setText(QStringLiteral("…"));
    d->editButton->setToolTip(QStringLiteral("刷新账套列表"));
    setFocusProxy(d->combo);
    // The field's default height has no effect until it is written into the view's style sheet.
    SetItemHeight(d->itemHeight);

    connect(d->combo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!d->filling)
            SafeCall([this, index] { UserChose(index); }, this);
    });
    connect(d->editButton, &QToolButton::clicked, this, [this] { SafeCall([this] { Reload(); }, this); });
}

TvqComboBook::~TvqComboBook()
{
    // The list outlives this object's own part while QWidget frees its children.
    d->combo->disconnect(this);
}

QString TvqComboBook::Value() const
{
    return d->value;
}

void TvqComboBook::SetValue(const QString& value)
{
    EnsureLoaded();
    const QString id = value.trimmed();
    // With codes 3 and 7 offered, " 7 " chooses 7, while 9 clears the choice.
    ChangeValue(d->codes.contains(id) ? id : QString());
}

QString TvqComboBook::BookType() const
{
    return d->bookType;
}

void TvqComboBook::SetBookType(const QString& bookType)
{
    if (bookType == d->bookType)
        return;
    d->bookType = bookType;
    // Without a connection the old list stays for now; the cleared flag makes the next show or
    // SetValue read the new dictionary.
    d->loaded = false;
    if (ServerConnection())
        Reload();
}

int TvqComboBook::EntryID() const
{
    return d->entryId;
}

void TvqComboBook::SetEntryID(int entryId)
{
    d->entryId = entryId;
}

bool TvqComboBook::MultiSelect() const
{
    return d->multiSelect;
}

void TvqComboBook::SetMultiSelect(bool multiSelect)
{
    d->multiSelect = multiSelect;
}

bool TvqComboBook::ShowEditButton() const
{
    return d->showEditButton;
}

void TvqComboBook::SetShowEditButton(bool show)
{
    d->showEditButton = show;
    d->editButton->setVisible(show);
}

int TvqComboBook::ItemHeight() const
{
    return d->itemHeight;
}

void TvqComboBook::SetItemHeight(int height)
{
    d->itemHeight = height;
    d->combo->view()->setStyleSheet(QStringLiteral("QAbstractItemView::item { min-height: %1px; }").arg(height));
}

void TvqComboBook::Reload()
{
    // Both lists are gathered in locals first, so an exception from Dictionary leaves the old
    // list, the box and the value untouched.
    QStringList codes;
    QStringList captions;
    if (IServerConnection* connection = ServerConnection()) {
        for (const DictionaryItem& item : connection->Dictionary(d->bookType)) {
            codes << item.code;
            captions << item.caption;
        }
    }
    d->codes = codes;
    d->captions = captions;
    d->loaded = true;
    // clear() moves the index to -1 and the first addItem moves it to 0; unguarded, these signals
    // would reach UserChose and replace the user's choice.
    d->filling = true;
    d->combo->clear();
    for (qsizetype i = 0; i < codes.size(); ++i)
        d->combo->addItem(EntryText(codes[i], captions[i]), codes[i]);
    d->filling = false;
    // Needed even when the value stays the same: the refilled box stands on its first entry until
    // ShowChosen sets the index again.
    ChangeValue(codes.contains(d->value) ? d->value : QString());
}

QStringList TvqComboBook::Codes() const
{
    return d->codes;
}

QStringList TvqComboBook::Captions() const
{
    return d->captions;
}

int TvqComboBook::GetBookGrant(int accountSetId) const
{
    IServerConnection* connection = ServerConnection();
    return connection ? connection->BookGrant(accountSetId) : 0;
}

BookGrantAnswer TvqComboBook::ReadBookGrant(int accountSetId) const
{
    IServerConnection* connection = ServerConnection();
    return connection ? connection->ReadBookGrant(accountSetId) : BookGrantAnswer{};
}

const TNotifyEvent& TvqComboBook::OnChange() const
{
    return d->onChange;
}

void TvqComboBook::SetOnChange(TNotifyEvent handler)
{
    d->onChange = std::move(handler);
}

QComboBox* TvqComboBook::ComboBox() const
{
    return d->combo;
}

void TvqComboBook::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The user sees the list from now on, so it has to be there.
    SafeCall([this] { EnsureLoaded(); }, this);
}

void TvqComboBook::EnsureLoaded()
{
    if (!d->loaded)
        Reload();
}

void TvqComboBook::ShowChosen()
{
    d->filling = true;
    // An index of -1 leaves the box blank; an id listed twice shows its first entry.
    d->combo->setCurrentIndex(d->value.isEmpty() ? -1 : static_cast<int>(d->codes.indexOf(d->value)));
    // The account sets' names are the server's: shown as they are, never as markup.
    d->combo->setToolTip(PlainToolTip(d->combo->currentText()));
    d->filling = false;
}

void TvqComboBook::ChangeValue(const QString& value)
{
    if (value == d->value) {
        ShowChosen();
        return;
    }
    // Stored and shown before the handlers run, so they read the new value. If OnChange chooses
    // another entry, the nested call notifies first and the signal below then carries that later
    // value again.
    d->value = value;
    ShowChosen();
    d->onChange(this);
    emit ValueChanged(d->value);
}

void TvqComboBook::UserChose(int index)
{
    // Box positions match codes because Reload fills both in the same order: with codes 3 and 7,
    // index 1 gives 7 and -1 gives none.
    ChangeValue(index >= 0 && index < d->codes.size() ? d->codes[index] : QString());
}
