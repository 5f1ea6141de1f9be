#pragma once
// TvqComboBook: the account-set chooser. It offers the account sets of a server dictionary
// (by default "用户账套", the current user's account sets) and answers the chosen one's id.
#include "HostLibExport.h"
#include "ServerConnection.h"

#include "TEvent.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QComboBox;

// In .ui files set the properties with stdset="0" (they have Set... setters).
class VQ_HOSTLIB_EXPORT TvqComboBook : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Value READ Value WRITE SetValue NOTIFY ValueChanged)
    Q_PROPERTY(QString BookType READ BookType WRITE SetBookType)
    Q_PROPERTY(int EntryID READ EntryID WRITE SetEntryID)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool ShowEditButton READ ShowEditButton WRITE SetShowEditButton)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
public:
    explicit TvqComboBook(QWidget* parent = nullptr);
    ~TvqComboBook() override;

    // The chosen account set's id as decimal text; empty while none is chosen.
    QString Value() const;
    // Chooses the account set with id VALUE among those offered (the list is read first if it
    // was not yet); an id that is not offered, or an empty text, chooses none. Fires OnChange
    // when the value changes.
    void SetValue(const QString& value);

    // The dictionary the account sets come from.
    QString BookType() const;
    // Changing it reads the list again when a server connection is installed.
    void SetBookType(const QString& bookType);

    // The host's function entry the chooser serves; kept for the host, not used here.
    int EntryID() const;
    void SetEntryID(int entryId);

    // Kept for the host; this chooser offers one account set at a time.
    bool MultiSelect() const;
    void SetMultiSelect(bool multiSelect);

    // Whether the button beside the list is shown; it reads the account sets again.
    bool ShowEditButton() const;
    void SetShowEditButton(bool show);

    // Height of the entries of the open list, in pixels.
    int ItemHeight() const;
    void SetItemHeight(int height);

    // Reads the account sets from the server connection; the chosen one stays chosen when it
    // is still offered, otherwise none is chosen (and OnChange fires). Without a connection
    // the list is empty.
    void Reload();

    // The ids and names of the offered account sets, in server order.
    QStringList Codes() const;
    QStringList Captions() const;

    // The current user's rights bits for account set ACCOUNTSETID (0 when none, or when no
    // server connection is installed).
    int GetBookGrant(int accountSetId) const;
    // The same, or why the rights could not be read (no connection reads as no rights).
    BookGrantAnswer ReadBookGrant(int accountSetId) const;

    // Fired after the value changed (by the user or by SetValue), with the chooser as sender.
    const TNotifyEvent& OnChange() const;
    void SetOnChange(TNotifyEvent handler);

    // The list itself (tests drive it like a user).
    QComboBox* ComboBox() const;

signals:
    void ValueChanged(const QString& value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void EnsureLoaded();
    void ShowChosen();
    void ChangeValue(const QString& value);
    void UserChose(int index);

    class Private;
    std::unique_ptr<Private> d;
};
