/*
 * Keeps each entry's value in Qt's user data beside its caption, so reading and choosing by value
 * go through the combo box's own items and current index.
 */
#include "vqComboBoxValue.h"

TvqComboBoxValue::TvqComboBoxValue(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
}

void TvqComboBoxValue::AddItemValue(const QString& caption, const QString& value)
{
    addItem(caption, value);
}

void TvqComboBoxValue::InsertItemValue(int index, const QString& caption, const QString& value)
{
    insertItem(index, caption, value);
}

QStringList TvqComboBoxValue::Captions() const
{
    QStringList captions;
    for (int i = 0; i < count(); ++i)
        captions << itemText(i);
    return captions;
}

QStringList TvqComboBoxValue::Values() const
{
    QStringList values;
    for (int i = 0; i < count(); ++i)
        values << itemData(i).toString();
    return values;
}

void TvqComboBoxValue::SetItemIndex(int index)
{
    // With three entries, index 3 becomes -1 and clears the choice, as a negative index does.
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

QString TvqComboBoxValue::Value() const
{
    return currentIndex() < 0 ? QString() : currentData().toString();
}

void TvqComboBoxValue::SetValue(const QString& value)
{
    // findData answers -1 when nothing matches, which clears the choice.
    setCurrentIndex(findData(value, Qt::UserRole, Qt::MatchExactly));
}
