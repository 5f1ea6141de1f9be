/*
 * Presents a Recordset as a data set with fields, a current record and Bof/Eof flags, and tells
 * data sources what changed. SetActive opens and closes through BindCursor, which rebuilds the
 * fields and listens to the record set. Navigation and Locate work out a 0-based position, set the
 * flags and end in MoveToPosition, which moves the 1-based cursor and notifies. Field reads go
 * through ActivePosition, which a TActiveRecordScope can point at another record without moving
 * the cursor.
 */
#include "TDataSet.h"

#include "DataErrors.h"
#include "Recordset.h"
#include "TDataSource.h"

#include <algorithm>

namespace {

TFieldAttributes AttributesOf(const RecordsetField& field)
{
    TFieldAttributes attributes = 0;
    if (field.IsHidden()) attributes |= faHiddenCol;
    if ((field.Attributes() & adFldIsNullable) == 0) attributes |= faRequired;
    // Text columns do not get faFixed even when the record set marks them as fixed.
    if ((field.Attributes() & adFldFixed) != 0 && !IsTextFieldType(FieldTypeOfDataType(field.Type()))) attributes |= faFixed;
    return attributes;
}

// The meaning depends on the type: the scale for decimal types, the defined length for text, 0
// otherwise.
int SizeOf(const RecordsetField& field)
{
    const TFieldType type = FieldTypeOfDataType(field.Type());
    if (IsDecimalFieldType(type)) return field.NumericScale();
    if (IsTextFieldType(type)) return field.DefinedSize();
    return 0;
}

}  // namespace

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

TDataSet::~TDataSet()
{
    // The listener holds a raw pointer to this object, and the record set may live on in other
    // hands, so it is taken off first.
    if (FCursor) FCursor->SetChangeListener(nullptr);
    // The sources are told from a copy with the member already empty, so a source that calls
    // RemoveDataSource meanwhile does not disturb the loop.
    const std::vector<TDataSource*> sources = FDataSources;
    FDataSources.clear();
    for (TDataSource* source : sources) source->DataSetDestroyed();
}

// ---- open state

bool TDataSet::Active() const { return FCursor != nullptr; }

void TDataSet::SetActive(bool active)
{
    if (active == Active()) return;
    if (active) {
        if (!FClosedCursor) throw EDatabaseError(QStringLiteral("%1: no record set to open").arg(objectName()));
        std::shared_ptr<Recordset> cursor = std::move(FClosedCursor);
        // The listener is still off here, so this move sends no notification ahead of the one from
        // BindCursor.
        cursor->MoveFirst();
        BindCursor(std::move(cursor));
        return;
    }
    // This copy keeps the record set alive while BindCursor lets go of it. FClosedCursor is set
    // afterwards because BindCursor clears it.
    std::shared_ptr<Recordset> cursor = FCursor;
    BindCursor(nullptr);
    FClosedCursor = std::move(cursor);
}

bool TDataSet::IsEmpty() const { return RecordCount() == 0; }

void TDataSet::BindCursor(std::shared_ptr<Recordset> cursor)
{
    if (FCursor) FCursor->SetChangeListener(nullptr);
    DestroyFields();
    FFieldDefs.Clear();
    // The column numbers Locate remembers belong to the old record set and could point at wrong
    // columns in the new one.
    FLocateFields.clear();
    FLocateColumns.clear();
    FActiveOverride = -1;
    FClosedCursor = nullptr;
    FCursor = std::move(cursor);
    if (FCursor) {
        // A cursor off the rows is put on the first one before the listener is attached, as there
        // are no fields yet to serve a callback. A cursor already on a row stays there.
        if ((FCursor->Bof() || FCursor->Eof()) && FCursor->RecordCount() > 0) FCursor->MoveFirst();
        FCursor->SetChangeListener([this](RecordsetChange change) { OnCursorChange(static_cast<int>(change)); });
        CreateFields();
    }
    FBof = true;
    FEof = RecordCount() == 0;
    NotifyDataSetChanged();
}

void TDataSet::CreateFields()
{
    const RecordsetFields columns = FCursor->Fields();
    for (int i = 0; i < columns.Count(); ++i) {
        const RecordsetField column = columns.Item(i);
        const TFieldType type = FieldTypeOfDataType(column.Type());
        // Three numbers drift apart once a column is hidden. With columns A, hidden B and C, C is
        // record set column 2, field 1 and definition number 3.
        FFieldDefs.Add(TFieldDef(column.Name(), type, SizeOf(column), column.Precision(), AttributesOf(column), i + 1));
        if (column.IsHidden()) continue;   // hidden columns have a definition but no field
        const int index = FieldCount();
        if (IsNumericFieldType(type))
            FFields.push_back(std::make_unique<TNumericField>(this, column.Name(), type, i, index, SizeOf(column), column.Precision()));
        else
            FFields.push_back(std::make_unique<TField>(this, column.Name(), type, i, index, SizeOf(column), column.Precision()));
    }
}

void TDataSet::DestroyFields() { FFields.clear(); }

void TDataSet::OnCursorChange(int change)
{
    // A new view can put other rows at the same positions, so an active record override is dropped
    // and the sources get the full change signal.
    if (change == static_cast<int>(RecordsetChange::View)) {
        FActiveOverride = -1;
        FBof = true;
        FEof = RecordCount() == 0;
        NotifyDataSetChanged();
        return;
    }
    FBof = FCursor->Bof();
    FEof = FCursor->Eof();
    NotifyRecordChanged();
}

// ---- navigation

int TDataSet::RecordCount() const { return FCursor ? FCursor->RecordCount() : 0; }

// The cursor's row counted from 0, or -1 when closed or empty. Positions off the rows count as the
// nearest row: with 5 rows, Eof gives 4 and Bof gives 0. adPosEOF is tested first because in ADO
// it is negative and would otherwise fall under the next test.
int TDataSet::CurrentPosition() const
{
    if (!FCursor) return -1;
    const int count = FCursor->RecordCount();
    if (count == 0) return -1;
    const int position = FCursor->AbsolutePosition();
    if (position == adPosEOF) return count - 1;
    if (position < 1) return 0;
    return position - 1;
}

int TDataSet::ActivePosition() const
{
    // An override beyond the present row count is ignored in favour of the cursor's row.
    if (FActiveOverride >= 0 && FActiveOverride < RecordCount()) return FActiveOverride;
    return CurrentPosition();
}

int TDataSet::RecNo() const
{
    const int position = ActivePosition();
    return position < 0 ? -1 : position + 1;
}

// Takes a 0-based position and needs an open cursor. Callers set FBof and FEof beforehand, because
// a slot may read them during the notification, and touch no member afterwards, because a slot may
// end the data set.
void TDataSet::MoveToPosition(int position)
{
    if (position < 0 || position >= FCursor->RecordCount())
        throw EDatabaseError(QStringLiteral("Record %1 is out of range").arg(position + 1));
    const bool moved = FCursor->FPosition != position;   // off the rows (BOF/EOF) counts as moved
    FCursor->MoveQuietly(position + 1);
    if (moved && !FDataSources.empty()) NotifyRecordChanged();
}

void TDataSet::SetRecNo(int recNo)
{
    // Numbers outside 1 to RecordCount() are ignored, not refused with an error.
    if (!FCursor || recNo < 1 || recNo > RecordCount()) return;
    FBof = false;
    FEof = false;
    MoveToPosition(recNo - 1);
}

void TDataSet::First()
{
    if (!FCursor) return;
    FBof = true;
    FEof = RecordCount() == 0;
    if (!FEof) MoveToPosition(0);
}

void TDataSet::Last()
{
    if (!FCursor) return;
    FEof = true;
    FBof = RecordCount() == 0;
    if (!FBof) MoveToPosition(RecordCount() - 1);
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

void TDataSet::MoveBy(int distance)
{
    if (!FCursor || distance == 0) return;
    const int count = RecordCount();
    if (count == 0) {
        FBof = FEof = true;
        return;
    }
    // 64 bits keep a large distance from overflowing. With 10 rows and the cursor on position 8, a
    // distance of 5 gives target 13: FEof becomes true and the clamp stops at 9. Landing exactly
    // on the last row leaves FEof false; one more Next sets it, without a notification since the
    // row stays the same.
    const int64_t target = int64_t{CurrentPosition()} + distance;
    if (distance > 0) {
        FBof = false;
        FEof = target >= count;
    } else {
        FEof = false;
        FBof = target < 0;
    }
    MoveToPosition(static_cast<int>(std::clamp<int64_t>(target, 0, count - 1)));
}

// ---- Locate

std::vector<int> TDataSet::ResolveColumns(const QString& fieldNames) const
{
    std::vector<int> columns;
    for (const QString& piece : fieldNames.split(u';')) {
        const QString name = piece.trimmed();
        // Asks the record set and not FFields, which lacks the hidden columns.
        const int column = FCursor->FindColumn(name);
        if (column < 0) throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
        columns.push_back(column);
    }
    return columns;
}

std::vector<Variant> TDataSet::SplitKeyValues(const Variant& keyValues, size_t count) const
{
    if (count == 1) {
        if (keyValues.IsArray() && keyValues.ArrayLength() == 1) return {keyValues[0]};
        return {keyValues};
    }
    if (!keyValues.IsArray() || static_cast<size_t>(keyValues.ArrayLength()) != count)
        throw EDatabaseError(QStringLiteral("%1 key fields need an array of %1 key values").arg(count));
    return keyValues.Elements();
}

int TDataSet::FindPosition(const QString& keyFields, const Variant& keyValues, TLocateOptions options)
{
    if (!FCursor) throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // QString shares its buffer on copy, so the same string passed again matches by address and
    // length without comparing characters. The stored copy keeps that buffer alive, and a changed
    // string gets another one.
    const bool sameText = keyFields.constData() == FLocateFields.constData() && keyFields.size() == FLocateFields.size();
    if (FLocateColumns.empty() || (!sameText && keyFields != FLocateFields)) {
        // Resolved before the text is stored: an unknown field throws here and leaves the
        // remembered text and columns matching each other.
        FLocateColumns = ResolveColumns(keyFields);
        FLocateFields = keyFields;
    }
    if (FLocateColumns.size() == 1) {
        const Variant& key = keyValues.IsArray() && keyValues.ArrayLength() == 1 ? keyValues[0] : keyValues;
        return FCursor->FindFirst(FLocateColumns[0], key, (options & loCaseInsensitive) != 0, (options & loPartialKey) != 0);
    }
    const std::vector<Variant> keys = SplitKeyValues(keyValues, FLocateColumns.size());
    return FCursor->FindFirst(FLocateColumns, keys, (options & loCaseInsensitive) != 0, (options & loPartialKey) != 0);
}

bool TDataSet::Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options)
{
    // A node ID sought by the same integer key field as last time, again and again: one call into
    // the record set's kept index and a move of the cursor, with nothing around them to resolve.
    // Any other case (or the first look-up, which builds the index) takes the general way.
    int position = -1;
    if (FCursor && keyValues.Type() == VarType::Integer && FLocateColumns.size() == 1 &&
        keyFields.constData() == FLocateFields.constData() && keyFields.size() == FLocateFields.size())
        position = FCursor->FindInKeptIntegerIndex(FLocateColumns[0], keyValues.AsIntegerUnchecked());
    // Negative means the short way gave no answer and the search is still to do. 0 is a finished
    // search without a match, which leaves the current record and the flags as they were.
    if (position < 0) position = FindPosition(keyFields, keyValues, options);
    if (position == 0) return false;
    FBof = false;
    FEof = false;
    MoveToPosition(position - 1);
    return true;
}

Variant TDataSet::Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields)
{
    const int position = FindPosition(keyFields, keyValues, 0);
    if (position == 0) return Variant::Null();
    // Uses its own column list, so the remembered key columns stay valid for the next search. One
    // result field gives a bare value, several give an array in the order named.
    const std::vector<int> columns = ResolveColumns(resultFields);
    if (columns.size() == 1) return FCursor->ValueAt(columns[0], position);
    std::vector<Variant> values;
    for (int column : columns) values.push_back(FCursor->ValueAt(column, position));
    return VarArrayOf(std::move(values));
}

// ---- fields

TField* TDataSet::Fields(int index) const
{
    return index >= 0 && index < FieldCount() ? FFields[static_cast<size_t>(index)].get() : nullptr;
}

TField* TDataSet::FindField(const QString& name) const
{
    // An exact match wins over an earlier field that differs only in case.
    for (const auto& field : FFields) {
        if (field->FieldName() == name) return field.get();
    }
    for (const auto& field : FFields) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0) return field.get();
    }
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    TField* field = FindField(name);
    if (!field) throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return field;
}

Variant TDataSet::FieldValues(const QString& name) const { return FieldByName(name)->Value(); }

Variant TDataSet::ColumnValue(int column) const
{
    const int position = ActivePosition();
    if (position < 0) return Variant::Null();
    return FCursor->ValueAt(column, position + 1);
}

bool TDataSet::ColumnIsNull(int column) const
{
    const int position = ActivePosition();
    return position < 0 || FCursor->IsNullAt(column, position + 1);
}

// ---- bookmarks

TBookmark TDataSet::GetBookmark() const
{
    const int position = ActivePosition();
    if (position < 0) return TBookmark();
    // Keeps the stored row and not the position, so the bookmark still finds its record after a
    // new sort. The store identity ties it to these rows.
    return TBookmark{FCursor->StoreIdentity(), FCursor->RowAt(position + 1)};
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const
{
    // A row that the present filter hides has no position, so its bookmark is not valid until the
    // row is back in the view.
    return FCursor && !bookmark.IsNull() && bookmark.Store == FCursor->StoreIdentity() &&
           FCursor->PositionOfRow(bookmark.Row) > 0;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    if (!BookmarkValid(bookmark)) throw EDatabaseError(QStringLiteral("Record not found"));
    FBof = false;
    FEof = false;
    MoveToPosition(FCursor->PositionOfRow(bookmark.Row) - 1);
}

// ---- notification

void TDataSet::AddDataSource(TDataSource* source)
{
    if (std::find(FDataSources.begin(), FDataSources.end(), source) == FDataSources.end()) FDataSources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source)
{
    FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), source), FDataSources.end());
}

void TDataSet::NotifyDataSetChanged()
{
    if (ControlsDisabled() || FDataSources.empty()) return;
    const std::vector<TDataSource*> sources = FDataSources;   // a slot may rebind a source
    for (TDataSource* source : sources) {
        // The pointer is only compared before use, because an earlier slot may have removed that
        // source from the list.
        if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end()) emit source->DataSetChanged();
    }
}

void TDataSet::NotifyRecordChanged()
{
    if (ControlsDisabled() || FDataSources.empty()) return;
    // One data source, as a list has: nothing is touched after its signal, so a slot may even
    // unbind it (or end the data set). Several: each still bound when its turn comes hears it.
    if (FDataSources.size() == 1) {
        FDataSources.front()->TellRecordMoved();
        return;
    }
    const std::vector<TDataSource*> sources = FDataSources;
    for (TDataSource* source : sources) {
        if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end()) source->TellRecordMoved();
    }
}

void TDataSet::DisableControls() { ++FDisableCount; }

void TDataSet::EnableControls()
{
    if (FDisableCount == 0) return;
    // Calls nest, and the outermost one notifies. What happened in between was not recorded, so
    // the sources get the full change signal even if nothing changed.
    if (--FDisableCount == 0) NotifyDataSetChanged();
}

bool TDataSet::CheckConsistency(QString* reason) const
{
    auto fail = [reason](const QString& why) {
        if (reason) *reason = why;
        return false;
    };
    if (!FCursor) {
        if (!FFields.empty()) return fail(QStringLiteral("closed data set keeps fields"));
        return true;
    }
    if (!FCursor->CheckConsistency(reason)) return false;
    if (FFieldDefs.Count() != FCursor->FieldCount()) return fail(QStringLiteral("field definitions differ from the record set"));
    for (const auto& field : FFields) {
        if (field->Column() < 0 || field->Column() >= FCursor->FieldCount() ||
            FCursor->Fields().Item(field->Column()).Name() != field->FieldName())
            return fail(QStringLiteral("field '%1' does not match its column").arg(field->FieldName()));
    }
    const int count = RecordCount();
    if (FActiveOverride >= count) return fail(QStringLiteral("active record beyond the last record"));
    // BindCursor, First, Last and MoveBy set both flags when there are no rows.
    if (count == 0 && !(FEof && FBof)) return fail(QStringLiteral("empty data set is not at Bof and Eof"));
    if (count > 0 && CurrentPosition() < 0) return fail(QStringLiteral("no current record in a non-empty data set"));
    return true;
}

// ---- scopes

TActiveRecordScope::TActiveRecordScope(TDataSet* dataSet, int recNo)
    : FDataSet(dataSet), FSaved(dataSet ? dataSet->FActiveOverride : -1),
      FValid(dataSet && recNo >= 1 && recNo <= dataSet->RecordCount())
{
    // Record numbers start at 1 and positions at 0, so record 3 stores 2. A number out of range
    // leaves the override alone, and the destructor then restores nothing.
    if (FValid) FDataSet->FActiveOverride = recNo - 1;
}

TActiveRecordScope::~TActiveRecordScope()
{
    // Puts back the value found at the start, so nested scopes must end in reverse order. The data
    // set has to outlive the scope, as its pointer is used here.
    if (FValid) FDataSet->FActiveOverride = FSaved;
}

TDisableControlsGuard::TDisableControlsGuard(TDataSet* dataSet) : FDataSet(dataSet)
{
    if (FDataSet) FDataSet->DisableControls();
}

TDisableControlsGuard::~TDisableControlsGuard()
{
    if (FDataSet) FDataSet->EnableControls();
}
