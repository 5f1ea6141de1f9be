/*
 * Turns a grid's visible columns into plain descriptions plus readers that fetch cells straight
 * from the data set. The constructor settles columns, widths and value-list look-ups once; rows
 * are not copied. ForRows makes a row active and calls the visitor, and inside that call Value
 * gives the typed cell and Text the shown one. Because data set, fields and columns are kept as
 * bare pointers, they must outlive the reading.
 */
#include "GridSnapshot.h"

#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"
#include "TScreen.h"

#include "TDataSet.h"
#include "TField.h"
#include "Variant.h"

#include <cmath>

namespace {

// Integers beyond this lose digits as a double: they are written as text instead.
constexpr double LargestExactInteger = 9007199254740992.0;   // 2^53

// The canonical decimal value of KEY, when it has one ("12" does, "012" and " 1" do not).
bool CanonicalInteger(const QString& key, qint64& value)
{
    bool ok = false;
    value = key.toLongLong(&ok);
    return ok && QString::number(value) == key;
}

}  // namespace

// How one shown column reads its cells: the field, and its value list as hash look-ups
// (by integer for integer fields whose keys are all plain integers, else by the value's text,
// which is how the grid compares them).
struct TGridSnapshot::ColumnReader {
    TColumnEh* Column = nullptr;
    TField* Field = nullptr;
    bool HasWords = false;
    bool IntegerKeys = false;
    QHash<qint64, int> IntegerWords;
    QHash<QString, int> TextWords;

    int WordOf(const Variant& value) const
    {
        // The integer map is used only when no usable key spoiled it and the value itself is an
        // integer; this spares making a text for the cell. TextWords holds all usable keys in both
        // cases, so a value of another type is still found there. The answer is an index into the
        // words, or -1.
        if (IntegerKeys && value.Type() == VarType::Integer) {
            const auto it = IntegerWords.constFind(value.AsIntegerUnchecked());
            return it == IntegerWords.cend() ? -1 : *it;
        }
        const auto it = TextWords.constFind(value.ToString());
        return it == TextWords.cend() ? -1 : *it;
    }
};

// Defined here rather than in the header because the vector of ColumnReader needs the complete
// type to destroy or move its elements.
TGridSnapshot::TGridSnapshot() = default;
TGridSnapshot::~TGridSnapshot() = default;
TGridSnapshot::TGridSnapshot(TGridSnapshot&&) noexcept = default;
TGridSnapshot& TGridSnapshot::operator=(TGridSnapshot&&) noexcept = default;

TGridSnapshot::TGridSnapshot(TDBGridEh* grid)
{
    if (!grid)
        return;
    TDataSet* dataSet = grid->DataSet();
    // Decided once: a data set that is closed now counts as no rows for this snapshot, even if it
    // is opened later.
    FDataSet = dataSet && dataSet->Active() ? dataSet : nullptr;
    const int pixelsPerInch = std::max(1, ScreenPixelsPerInch());
    const TDBGridColumnsEh* columns = grid->Columns();
    for (int index = 0; index < columns->Count(); ++index) {
        TColumnEh* column = columns->Items(index);
        if (!column->Visible())
            continue;
        TField* field = column->Field();
        if (column->Checkboxes() && !field)
            continue;

        TShownColumn shown;
        shown.GridIndex = index;
        shown.FieldName = column->FieldName();
        shown.Title = column->Title()->Caption();
        shown.ScreenWidth = column->Width();
        // Converts to 96 pixels per inch with integer division: 150 screen pixels at 144 per inch
        // give 150 * 96 / 144 = 100.
        shown.Width = column->Width() * 96 / pixelsPerInch;
        shown.Alignment = column->Alignment();
        shown.TitleAlignment = column->Title()->Alignment();
        shown.DisplayFormat = field ? field->DisplayFormat() : QString();
        // Compares the position among all the grid's columns, hidden ones included. With two
        // frozen columns of which the first is hidden, one shown column is frozen.
        shown.Frozen = index < grid->FrozenCols();

        ColumnReader reader;
        reader.Column = column;
        reader.Field = field;
        const QStringList& keys = column->KeyList();
        const QStringList& picks = column->PickList();
        reader.HasWords = !keys.isEmpty();
        reader.IntegerKeys = field && IsIntegerFieldType(field->DataType());
        // The first entry of a key wins, as in the grid; keys without a word show the value.
        for (int i = keys.size() - 1; i >= 0; --i) {
            // A key beyond the end of the pick list gets no word and is skipped before the integer
            // test, so it does not affect IntegerKeys. This also keeps every stored index within
            // the words that Text reads.
            if (i >= picks.size())
                continue;
            // Running backwards, a later insert overwrites an earlier one, so the lowest index
            // stays. For keys "1", "2", "1" the entry for "1" is first 2, then 0. One key such as
            // "012" turns the integer map off for the whole column, since as a number it would
            // wrongly match 12.
            reader.TextWords.insert(keys[i], i);
            qint64 key = 0;
            if (CanonicalInteger(keys[i], key))
                reader.IntegerWords.insert(key, i);
            else
                reader.IntegerKeys = false;
        }
        shown.Words = picks;
        if (shown.Frozen)
            ++FFrozenCount;
        // Both vectors grow together, so one shown-column index serves FColumns and FReaders
        // alike; skipped grid columns have an entry in neither.
        FColumns.push_back(std::move(shown));
        FReaders.push_back(std::move(reader));
    }
}

int TGridSnapshot::RowCount() const
{
    return FDataSet ? FDataSet->RecordCount() : 0;
}

void TGridSnapshot::ForRows(int first, int count, const std::function<void(int row)>& visit) const
{
    // Clips both ends: FIRST -2 with COUNT 5 visits rows 0 to 2. Without a data set the row count
    // is 0 and the loop body, which uses FDataSet, does not run.
    const int last = std::min(RowCount(), first + count);
    for (int row = std::max(0, first); row < last; ++row) {
        // Rows count from 0 here and records from 1. The scope lasts for one visit, so cells have
        // to be read inside VISIT and not after it returns.
        TActiveRecordScope scope(FDataSet, row + 1);
        visit(row);
    }
}

TShownValue TGridSnapshot::Value(int column) const
{
    TShownValue shown;
    const ColumnReader& reader = FReaders[column];
    if (!reader.Field)
        return shown;
    const Variant value = reader.Field->Value();
    if (value.IsEmptyOrNull())
        return shown;
    // A value without a word in the list goes on to the switch and is given by its own type.
    if (reader.HasWords) {
        const int word = reader.WordOf(value);
        if (word >= 0) {
            shown.Kind = TShownValueKind::Word;
            shown.Word = word;
            return shown;
        }
    }
    switch (value.Type()) {
    case VarType::DateTime:
        shown.Kind = TShownValueKind::Date;
        shown.Number = value.AsDoubleUnchecked();
        return shown;
    case VarType::Integer:
        // A larger integer leaves the switch and is given as the field's display text, which keeps
        // its digits; an infinite or not-a-number double takes the same way out.
        if (std::abs(static_cast<double>(value.AsIntegerUnchecked())) <= LargestExactInteger) {
            shown.Kind = TShownValueKind::Number;
            shown.Number = static_cast<double>(value.AsIntegerUnchecked());
            return shown;
        }
        break;
    case VarType::Double:
        if (std::isfinite(value.AsDoubleUnchecked())) {
            shown.Kind = TShownValueKind::Number;
            shown.Number = value.AsDoubleUnchecked();
            return shown;
        }
        break;
    case VarType::Bcd:
        shown.Kind = TShownValueKind::Number;
        shown.Number = value.ToDouble();
        return shown;
    case VarType::String:
        shown.Kind = TShownValueKind::Text;
        shown.Text = value.AsStringUnchecked();
        return shown;
    default:
        break;
    }
    shown.Kind = TShownValueKind::Text;
    shown.Text = reader.Field->DisplayText();
    return shown;
}

QString TGridSnapshot::Text(int column) const
{
    const ColumnReader& reader = FReaders[column];
    if (!reader.Field)
        return QString();
    if (reader.HasWords) {
        const Variant value = reader.Field->Value();
        if (!value.IsEmptyOrNull()) {
            const int word = reader.WordOf(value);
            if (word >= 0)
                return FColumns[column].Words[word];
        }
    }
    return reader.Field->DisplayText();
}

bool TGridSnapshot::CheckConsistency(QString* reason) const
{
    bool consistent = true;
    ForRows(0, RowCount(), [&](int row) {
        // After the first disagreement the remaining rows are still visited, but this condition
        // skips their columns, so REASON keeps the first one.
        for (int column = 0; consistent && column < ColumnCount(); ++column) {
            const QString expected = FReaders[column].Column->DisplayText();
            const QString shown = Text(column);
            if (shown != expected) {
                consistent = false;
                if (reason)
                    *reason = QStringLiteral("row %1, column %2: \"%3\" where the grid shows \"%4\"")
                                  .arg(row)
                                  .arg(FColumns[column].FieldName, shown, expected);
            }
        }
    });
    return consistent;
}
