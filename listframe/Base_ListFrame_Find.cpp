// TBaseListFrame: the find action and the search it runs.
#include "Base_ListFrame.h"
#include "vqFindDialog.h"

#include "ListFrameWalk_p.h"
#include "vqComboBoxValue.h"

#include "DisplayFormat.h"
#include "FieldTypes.h"
#include "TAction.h"
#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "TField.h"
#include "Recordset.h"

#include <QHash>
#include <QSet>
#include <QStringView>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <utility>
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

// Whether Text holds only characters of Alphabet.
bool OnlyCharactersOf(const QString& Text, const QString& Alphabet)
{
    for (const QChar c : Text)
        if (!Alphabet.contains(c))
            return false;
    return true;
}

// How one column is searched for one find text, worked out once per press: its field, whether
// the field is numeric (then also found by its plain value), and which texts can hold the find
// text at all. The text of a number or a date-time holds only the characters its format can
// write (digits, separators, the format's own text), so a find text with any other character
// skips the formatting of those values; so does a value list none of whose words holds it,
// for every listed value. What is left to look at per record is the cheap part first.
class TColumnSearch {
public:
    TColumnSearch(const TColumnEh& Column, const TDataSet& DataSet, const QString& Text)
        : FField(Column.Field()), FText(Text)
    {
        if (!FField)
            return;   // the column shows nothing
        const TFieldType type = FField->DataType();
        const bool numeric = IsNumericFieldType(type);
        const bool valueLists = !Column.KeyList().isEmpty();
        if (numeric)
            FDisplayCanHold = OnlyCharactersOf(Text, NumberAlphabet(FField->DisplayFormat()));
        else if (IsDateTimeFieldType(type))
            FDisplayCanHold = FField->DateTimeFormat().CanHold(Text);
        FSearchPlain = numeric && OnlyCharactersOf(Text, NumberAlphabet(QString()));
        if (valueLists)
            PrepareValueLists(Column, IsIntegerFieldType(type));
        FSearchDisplay = FDisplayCanHold || FSomeWordMatches;
        // A text field shows its value as it is: read it straight from the rows, by position.
        if (IsTextFieldType(type) && DataSet.Cursor()) {
            FRowsColumn = DataSet.Cursor()->FindColumn(FField->FieldName());
            if (FRowsColumn >= 0)
                FRows = DataSet.Cursor().get();
        }
        // A date-time without value lists is formatted into a buffer of the find's own.
        FDatesInPlace = IsDateTimeFieldType(type) && !valueLists && FField->DateTimeFormat().MaxLength() <= kTextRoom;
    }

    // Whether some record could match in this column.
    bool CanMatch() const { return FSearchDisplay || FSearchPlain; }

    // Whether the text of record RecNo (the data set's active record) in this column holds the
    // find text: the text the column shows (its value list's word for a listed value, else the
    // field's display text), then, for a numeric field that is not null, its plain value.
    bool Matches(int RecNo) const
    {
        if (FIntegerKeys || FDatesInPlace) {
            // Read once: a word, a display text or a plain value of it is what is searched.
            const Variant value = FField->Value();
            if (value.Type() == VarType::Integer && FIntegerKeys) {
                if (FSearchDisplay && IntegerDisplayMatches(value.AsIntegerUnchecked()))
                    return true;
                return FSearchPlain && PlainIntegerHolds(value.AsIntegerUnchecked());
            }
            if (value.Type() == VarType::DateTime && FDatesInPlace)
                return FSearchDisplay && DateHolds(value.AsDoubleUnchecked());
        }
        if (FSearchDisplay && DisplayMatches(RecNo))
            return true;
        return FSearchPlain && !FField->IsNull() && FField->AsString().contains(FText, Qt::CaseSensitive);
    }

private:
    // For each listed value (the first entry of a key wins, as the column shows it), whether its
    // word holds the find text. Keys of an integer field are also kept by number, as the text
    // of an integer value is its decimal form: a record is then looked up without that text.
    void PrepareValueLists(const TColumnEh& Column, bool IntegerKeys)
    {
        const QStringList& keys = Column.KeyList();
        const QStringList& picks = Column.PickList();
        QSet<QString> seen;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (seen.contains(keys[i]))
                continue;
            seen.insert(keys[i]);
            if (i >= picks.size())
                continue;
            const bool matches = picks[i].contains(FText, Qt::CaseSensitive);
            FWordMatches.insert(keys[i], matches);
            FSomeWordMatches = FSomeWordMatches || matches;
            bool isNumber = false;
            const qlonglong number = keys[i].toLongLong(&isNumber);
            if (IntegerKeys && isNumber && QString::number(number) == keys[i])
                FIntegerWordMatches.emplace_back(number, matches);
        }
        FIntegerKeys = IntegerKeys;
        std::sort(FIntegerWordMatches.begin(), FIntegerWordMatches.end());
    }

    // The word of a listed integer value: 1 holds the find text, 0 does not, -1 not listed.
    int IntegerWord(int64_t Value) const
    {
        const auto at = std::lower_bound(FIntegerWordMatches.begin(), FIntegerWordMatches.end(),
                                         std::pair<int64_t, bool>(Value, false));
        if (at == FIntegerWordMatches.end() || at->first != Value)
            return -1;
        return at->second ? 1 : 0;
    }

    // The text an integer of this column shows: its word when listed, else its display text.
    bool IntegerDisplayMatches(int64_t Value) const
    {
        const int word = IntegerWord(Value);
        if (word >= 0)
            return word == 1;
        return DisplayHolds();
    }

    // Whether the decimal text of VALUE (its plain value) holds the find text.
    bool PlainIntegerHolds(int64_t Value) const
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, Value).ptr;
        char16_t text[24];
        const qsizetype length = end - digits;
        for (qsizetype i = 0; i < length; ++i)
            text[i] = static_cast<char16_t>(digits[i]);
        return QStringView(text, length).contains(FText, Qt::CaseSensitive);
    }

    // Whether the display text of a date-time holds the find text, formatted in place.
    bool DateHolds(double DayNumber) const
    {
        char16_t text[kTextRoom];
        const qsizetype length = FField->DateTimeFormat().FormatTo(DayNumber, text);
        if (length < 0)
            return FField->DisplayText().contains(FText, Qt::CaseSensitive);
        return QStringView(text, length).contains(FText, Qt::CaseSensitive);
    }

    bool DisplayMatches(int RecNo) const
    {
        if (FRows) {
            // A text field shows its value as it is; read it in place from the rows, without a
            // copy per record.
            const QStringView text = FRows->TextViewAt(FRowsColumn, RecNo);
            if (text.isEmpty() && FRows->IsNullAt(FRowsColumn, RecNo))
                return false;   // an empty cell
            return ShownTextMatches(text, [text] { return text; });
        }
        if (FWordMatches.isEmpty())
            return !FField->IsNull() && FField->DisplayText().contains(FText, Qt::CaseSensitive);
        if (FIntegerKeys) {
            const Variant value = FField->Value();
            if (value.Type() == VarType::Integer)
                return IntegerDisplayMatches(value.AsIntegerUnchecked());
        }
        if (FField->IsNull())
            return false;   // an empty cell
        const QString value = FField->AsString();
        return ShownTextMatches(value, [this] { return FField->DisplayText(); });
    }

    // Whether the display text of the active record, which is not a listed value, holds the
    // find text.
    bool DisplayHolds() const
    {
        return FDisplayCanHold && !FField->IsNull() && FField->DisplayText().contains(FText, Qt::CaseSensitive);
    }

    // Whether the text the column shows for a value holds the find text: the word of a listed
    // value, else the field's display text. When no word holds the find text, only a value that
    // is not listed can match, and only when its display text holds it: that is tried first.
    template <typename DisplayTextOf>
    bool ShownTextMatches(QStringView ValueText, DisplayTextOf DisplayText) const
    {
        if (FWordMatches.isEmpty())
            return DisplayText().contains(FText, Qt::CaseSensitive);
        if (!FSomeWordMatches)
            return FDisplayCanHold && DisplayText().contains(FText, Qt::CaseSensitive) && !IsListed(ValueText);
        const auto word = FWordMatches.constFind(Unowned(ValueText));
        if (word != FWordMatches.cend())
            return *word;
        return FDisplayCanHold && DisplayText().contains(FText, Qt::CaseSensitive);
    }

    bool IsListed(QStringView ValueText) const { return FWordMatches.contains(Unowned(ValueText)); }

    // A text over the characters of Text, without copying them, for looking it up in the value
    // lists; it must not outlive those characters.
    static QString Unowned(QStringView Text) { return QString::fromRawData(Text.data(), Text.size()); }

    const TField* FField;
    QString FText;
    bool FDisplayCanHold = true;   // whether a display text (not a listed word) can hold the text
    bool FSearchDisplay = false;
    bool FSearchPlain = false;
    QHash<QString, bool> FWordMatches;
    static constexpr qsizetype kTextRoom = 256;
    std::vector<std::pair<int64_t, bool>> FIntegerWordMatches;   // sorted by value
    bool FIntegerKeys = false;
    bool FDatesInPlace = false;
    bool FSomeWordMatches = false;
    const Recordset* FRows = nullptr;
    int FRowsColumn = -1;
};

std::vector<TColumnSearch> SearchColumns(const TDBGridColumnsEh& Columns, int Scope, const TDataSet& DataSet,
                                         const QString& Text)
{
    std::vector<TColumnSearch> result;
    const auto add = [&](const TColumnEh* column) {
        TColumnSearch search(*column, DataSet, Text);
        if (search.CanMatch())
            result.push_back(std::move(search));
    };
    if (Scope < 0) {
        for (int i = 0; i < Columns.Count(); ++i)
            if (IsSearchable(Columns.Items(i)))
                add(Columns.Items(i));
    } else if (const TColumnEh* column = Columns.Items(Scope)) {
        add(column);
    }
    return result;
}

bool RecordMatches(const std::vector<TColumnSearch>& Columns, int RecNo)
{
    for (const TColumnSearch& column : Columns)
        if (column.Matches(RecNo))
            return true;
    return false;
}

// The first record after Start, wrapping past the end, that matches; Start itself is never
// examined, and it is the answer when no other record matches. Each record is examined as the
// data set's active one without becoming current.
int NextMatch(TDataSet* DataSet, const std::vector<TColumnSearch>& Columns, int Start)
{
    const int count = DataSet->RecordCount();
    const auto after = [count](int RecNo) { return RecNo == count ? 1 : RecNo + 1; };
    for (int i = after(Start); i != Start; i = after(i)) {
        const TActiveRecordScope examined(DataSet, i);
        if (RecordMatches(Columns, i))
            return i;
    }
    return Start;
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
    const std::vector<TColumnSearch> columns = SearchColumns(*DBGridEh1->Columns(), scope, *dataSet, FFindText);
    if (columns.empty())
        return;   // no record can match: the walk would end where it started

    // The grid repaints once, at the end, showing the record found or the unchanged one.
    const TDisableControlsGuard controls(dataSet);
    const int start = dataSet->RecNo();
    const int found = NextMatch(dataSet, columns, start);
    if (found != start)
        dataSet->SetRecNo(found);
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
