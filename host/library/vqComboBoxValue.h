#pragma once
// TvqComboBoxValue: a drop-down list of captions, each entry carrying a hidden value.
#include "HostLibExport.h"

#include <QComboBox>
#include <QStringList>

class VQ_HOSTLIB_EXPORT TvqComboBoxValue : public QComboBox {
    Q_OBJECT
public:
    explicit TvqComboBoxValue(QWidget* parent = nullptr);

    // Appends an entry showing CAPTION with the hidden VALUE.
    void AddItemValue(const QString& caption, const QString& value);
    // Inserts an entry at INDEX (0 puts it first; an index past the end appends).
    void InsertItemValue(int index, const QString& caption, const QString& value);

    // The captions and the values of all entries, in order (parallel lists).
    QStringList Captions() const;
    QStringList Values() const;
    int Count() const { return count(); }

    // The chosen entry's position, -1 when none is chosen.
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index);

    // The chosen entry's value, empty when none is chosen.
    QString Value() const;
    // Chooses the first entry whose value is VALUE; none is chosen when no entry has it.
    void SetValue(const QString& value);
};
