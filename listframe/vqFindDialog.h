#pragma once
// TvqFindDialog: the modal find dialog of the list frame (find text and scope), built at run
// time and sized from the measured units of its font.
#include "TEvent.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QFont;
class QLabel;
class QLineEdit;
class QPushButton;
class TvqComboBoxValue;

// Static, inside the module library: the marker adds no visibility.
#ifndef VQ_LISTFRAME_EXPORT
#define VQ_LISTFRAME_EXPORT
#endif

// The scope value of the entry that searches every column.
inline const QString FindScopeAll = QStringLiteral("All");
// Its caption.
inline const QString FindScopeAllCaption = QStringLiteral("<全部>");

// A non-visual component that owns the dialog form: the edit box for the text, the scope list
// (one entry per column plus "<全部>"), the find button that fires OnFind and does not close,
// and the cancel button.
class VQ_LISTFRAME_EXPORT TvqFindDialog : public QObject {
    Q_OBJECT
public:
    // Builds the form and its controls.
    explicit TvqFindDialog(QObject* AOwner = nullptr);
    ~TvqFindDialog() override;

    // Appends a scope entry: Caption shown, Value returned by ScopeValue.
    void AddScope(const QString& Value, const QString& Caption);
    // The edit box's text without leading and trailing blanks; writing sets it as it is.
    QString FindText() const;
    void SetFindText(const QString& Value);
    // The value of the chosen scope entry; writing chooses the entry with that value, or, when
    // none has it, the first entry with an emptied edit box.
    QString ScopeValue() const;
    void SetScopeValue(const QString& Value);
    // Fired by the find button with the dialog as sender.
    const TNotifyEvent& OnFind() const { return FOnFind; }
    void SetOnFind(TNotifyEvent Value) { FOnFind = std::move(Value); }

    // Shows the form modally (through the installed runner, if any); returns when it closes.
    void Execute();

    // The controls, by the names they carry as object names.
    QDialog* Form() const { return FForm; }
    TvqComboBoxValue* ScopeCombo() const { return FScopeCombo; }
    QLineEdit* FindEdit() const { return FFindEdit; }
    QPushButton* FindButton() const { return FFindButton; }
    QPushButton* CancelButton() const { return FCancelButton; }

    // The horizontal unit (average width of "A".."Z","a".."z", integer division) and the vertical
    // unit (height of that line) of a font.
    static int HorizontalUnit(const QFont& font);
    static int VerticalUnit(const QFont& font);

    // What Execute does instead of the modal loop, for tests and automation: the runner gets
    // the dialog with its form shown and returns when done. An empty runner means exec().
    using TRunner = std::function<void(TvqFindDialog& Dialog)>;
    static TRunner SetRunner(TRunner Runner);

private:
    void BuildForm();
    void FindButtonClick();

    QPointer<QDialog> FForm;
    TvqComboBoxValue* FScopeCombo = nullptr;
    QLineEdit* FFindEdit = nullptr;
    TNotifyEvent FOnFind;
    QPushButton* FFindButton = nullptr;
    QPushButton* FCancelButton = nullptr;
};

// Installs a find-dialog runner for its lifetime and puts the previous one back.
class VQ_LISTFRAME_EXPORT TScopedFindDialogRunner {
public:
    explicit TScopedFindDialogRunner(TvqFindDialog::TRunner Runner);
    ~TScopedFindDialogRunner();
    TScopedFindDialogRunner(const TScopedFindDialogRunner&) = delete;
    TScopedFindDialogRunner& operator=(const TScopedFindDialogRunner&) = delete;

private:
    TvqFindDialog::TRunner FPrevious;
};
