// TBaseListFrame: the find action and the search it runs.
#include "Base_ListFrame.h"
#include "vqFindDialog.h"

#include "ListFrameWalk_p.h"
#include "vqComboBoxValue.h"

#include "FieldTypes.h"
#include "TAction.h"
#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "TField.h"

#include <memory>
#include <vector>

namespace {

// The selection column and the status column hold no text worth searching.
bool IsSearchable(const TColumnEh* Column)
{
    return Column->Visible() && Column->FieldName().compare(QLatin1String("_Select"), Qt::CaseInsensitive) != 0
        && Column->FieldName().compare(QLatin1String("L_XGBZ"), Qt::CaseInsensitive) != 0;
}

// The characters the text of a number can hold, in its plain form (digits, sign, decimal point,
// exponent, the words of infinities and NaN) and with a display format (also the thousands
// separator and the format's own characters, its literal texts included).
QString NumberAlphabet(const QString& DisplayFormat)
{
    return QStringLiteral("0123456789+-.,eEinfINFaA") + DisplayFormat;
}

// Whether Text holds only characters of Alphabet; a text that does not can never occur in a
// number's text, so that column need not be rendered for this search.
bool MayOccurIn(const QString& Text, const QString& Alphabet)
{
    for (const QChar c : Text)
        if (!Alphabet.contains(c))
            return false;
    return true;
}

// One column to search, with its field when that field is numeric (also found by its plain
// value, without display format), and which of its two texts can hold the find text at all.
struct TSearchColumn {
    const TColumnEh* Column;
    const TField* NumericField;
    bool SearchDisplay;
    bool SearchPlain;
};

TSearchColumn MakeSearchColumn(const TColumnEh* Column, const QString& Text)
{
    const TField* field = Column->Field();
    const bool numeric = field && IsNumericFieldType(field->DataType());
    TSearchColumn c{Column, numeric ? field : nullptr, true, numeric};
    if (numeric) {
        c.SearchPlain = MayOccurIn(Text, NumberAlphabet(QString()));
        // A column with value lists may show words instead of numbers.
        if (Column->KeyList().isEmpty())
            c.SearchDisplay = MayOccurIn(Text, NumberAlphabet(field->DisplayFormat()));
    }
    return c;
}

std::vector<TSearchColumn> SearchColumns(const TDBGridColumnsEh& Columns, int Scope, const QString& Text)
{
    std::vector<TSearchColumn> result;
    if (Scope < 0) {
        for (int i = 0; i < Columns.Count(); ++i)
            if (IsSearchable(Columns.Items(i)))
                result.push_back(MakeSearchColumn(Columns.Items(i), Text));
    } else if (const TColumnEh* column = Columns.Items(Scope)) {
        result.push_back(MakeSearchColumn(column, Text));
    }
    // Columns that can never show the text are left out of the walk.
    std::erase_if(result, [](const TSearchColumn& c) { return !c.SearchDisplay && !c.SearchPlain; });
    return result;
}

bool RecordMatches(const std::vector<TSearchColumn>& Columns, const QString& Text)
{
    for (const TSearchColumn& c : Columns) {
        if (c.SearchDisplay && c.Column->DisplayText().contains(Text, Qt::CaseSensitive))
            return true;
        if (c.SearchPlain && !c.NumericField->IsNull() && c.NumericField->AsString().contains(Text, Qt::CaseSensitive))
            return true;
    }
    return false;
}

} // namespace

void TBaseListFrame::acFindExecute(QObject* Sender)
{
    if (!DataSetHasRecords(dsData->DataSet()) || DBGridEh1->Columns()->Count() == 0)
        return;
    const auto dialog = std::make_unique<TvqFindDialog>(this);
    const TDBGridColumnsEh& columns = *DBGridEh1->Columns();
    for (int i = 0; i < columns.Count(); ++i)
        if (IsSearchable(columns.Items(i)))
            dialog->AddScope(QString::number(i), columns.Items(i)->Title()->Caption());
    if (dialog->ScopeCombo()->count() > 1)
        dialog->ScopeCombo()->InsertItemValue(0, FindScopeAllCaption, FindScopeAll);
    dialog->SetFindText(FFindText);
    dialog->SetScopeValue(FFindScope);
    dialog->SetOnFind(TNotifyEvent(this, &TBaseListFrame::DoFind));
    dialog->Execute();
}

void TBaseListFrame::acFindUpdate(QObject* Sender)
{
    if (auto* action = qobject_cast<TAction*>(Sender))
        action->SetEnabled(DataSetHasRecords(dsData->DataSet()) && action->OnExecute().Assigned());
}

void TBaseListFrame::DoFind(QObject* Dialog)
{
    auto* dialog = qobject_cast<TvqFindDialog*>(Dialog);
    if (!dialog)
        return;
    FFindScope = dialog->ScopeValue();
    FFindText = dialog->FindText();
    bool isNumber = false;
    int scope = FFindScope.toInt(&isNumber);
    if (!isNumber)
        scope = -1;
    TDataSet* dataSet = dsData->DataSet();
    if (FFindText.isEmpty() || !DataSetHasRecords(dataSet))
        return;
    const std::vector<TSearchColumn> columns = SearchColumns(*DBGridEh1->Columns(), scope, FFindText);
    if (columns.empty())
        return;   // no record can match: the walk would end where it started

    // The grid repaints once, at the end, showing the record found or the unchanged one.
    const TDisableControlsGuard controls(dataSet);
    const int start = dataSet->RecNo();
    const int count = dataSet->RecordCount();
    int i = start + 1 > count ? 1 : start + 1;
    while (i != start) {
        dataSet->SetRecNo(i);
        if (RecordMatches(columns, FFindText))
            return;
        i = i + 1 > count ? 1 : i + 1;
    }
    dataSet->SetRecNo(start);
}

bool TBaseListFrame::GetFindEnabled() const
{
    return acFind->OnExecute().Assigned();
}

void TBaseListFrame::SetFindEnabled(bool Value)
{
    if (Value == GetFindEnabled())
        return;
    acFind->SetOnExecute(Value ? TNotifyEvent(this, &TBaseListFrame::acFindExecute) : TNotifyEvent());
}
