// TDataSet: an in-memory data set over a record set, with a current record, 1-based record
// numbers, Locate, bookmarks and control notification.
#pragma once

#include "DataExport.h"
#include "TField.h"
#include "Variant.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class Recordset;
class TDataSource;

// Options of Locate.
enum TLocateOption : uint8_t {
    loCaseInsensitive = 0x01,   // texts match without regard to case
    loPartialKey = 0x02         // a text key matches fields that start with it
};
using TLocateOptions = uint8_t;

// A stable identity of one row, valid while the data set keeps the same record set.
struct TBookmark {
    uint64_t Store = 0;   // identity of the row store; 0 = no bookmark
    int64_t Row = -1;     // row in the store
    bool IsNull() const { return Store == 0; }
    friend bool operator==(const TBookmark&, const TBookmark&) = default;
};

// Data set base: navigation, fields, Locate, bookmarks and notification of its data sources.
// The rows come from a Recordset bound by a subclass (TCustomADODataSet, TMemoryDataSet).
//
// Record numbers are 1-based positions in the current sort/filter order. Eof is true on an
// empty data set and after Next on the last record; Bof on an empty data set and after First
// or Prior on the first record.
class VQ_DATA_EXPORT TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject* parent = nullptr);
    ~TDataSet() override;

    // Open state.
    virtual bool Active() const;
    virtual void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    // True when closed or without records.
    virtual bool IsEmpty() const;

    // Navigation.
    virtual int RecordCount() const;          // 0 when closed
    virtual int RecNo() const;                // 1-based; -1 when closed or empty
    virtual void SetRecNo(int recNo);         // out of range or closed: nothing happens
    virtual void First();
    virtual void Last();
    virtual void Next();
    virtual void Prior();
    virtual void MoveBy(int distance);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }

    // Finds the first record (in the current order) whose fields `keyFields` ("a" or "a;b")
    // equal `keyValues` (a single value, or an array with one element per field) and makes it
    // current. Returns false, leaving the current record, when none matches. Throws
    // EDatabaseError for a field name the data set does not have.
    virtual bool Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options = 0);
    // The values of `resultFields` of the record found as by Locate, without moving; Null when none.
    virtual Variant Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields);

    // Fields (visible columns; hidden columns have a field definition but no field).
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    TField* Fields(int index) const;                    // nullptr when out of range
    TField* FindField(const QString& name) const;       // nullptr when missing; case-insensitive
    TField* FieldByName(const QString& name) const;     // throws EDatabaseError "Field 'X' not found"
    const TFieldDefs* FieldDefs() const { return &FFieldDefs; }
    // The value of field `name` of the active record (FieldByName(name)->Value()).
    Variant FieldValues(const QString& name) const;

    // Bookmarks.
    virtual TBookmark GetBookmark() const;                  // null bookmark when empty
    virtual bool BookmarkValid(const TBookmark& bookmark) const;  // row is in the current view
    virtual void GotoBookmark(const TBookmark& bookmark);   // throws EDatabaseError "Record not found"
    void FreeBookmark(TBookmark& bookmark) { bookmark = TBookmark(); }

    // Control notification: nested; while disabled nothing is emitted; the last EnableControls
    // emits DataSetChanged once.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // The rows this data set reads (nullptr when closed); shared with clones.
    const std::shared_ptr<Recordset>& Cursor() const { return FCursor; }

    // Value of record-set column `column` at the active record; used by TField.
    Variant ColumnValue(int column) const;
    bool ColumnIsNull(int column) const;

    // Checks the internal invariants (cursor in range, fields match the record set); false and
    // a reason when broken. For tests.
    bool CheckConsistency(QString* reason = nullptr) const;

protected:
    // Binds `cursor` (nullptr: none) and opens on its first record, or closes when nullptr.
    void BindCursor(std::shared_ptr<Recordset> cursor);
    // Emit to the data sources (or remember, while controls are disabled).
    void NotifyDataSetChanged();
    void NotifyRecordChanged();

private:
    friend class TDataSource;
    friend class TActiveRecordScope;
    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);
    void CreateFields();
    void DestroyFields();
    void MoveToPosition(int position);   // 0-based; emits RecordChanged when it moved
    int CurrentPosition() const;         // 0-based current record, -1 when none
    int ActivePosition() const;          // 0-based record read by fields (see TActiveRecordScope)
    void OnCursorChange(int change);
    std::vector<int> ResolveColumns(const QString& fieldNames) const;
    std::vector<Variant> SplitKeyValues(const Variant& keyValues, size_t count) const;
    int FindPosition(const QString& keyFields, const Variant& keyValues, TLocateOptions options);

    std::shared_ptr<Recordset> FCursor;
    std::shared_ptr<Recordset> FClosedCursor;   // kept while closed so that Open reopens it
    std::vector<std::unique_ptr<TField>> FFields;
    TFieldDefs FFieldDefs;
    std::vector<TDataSource*> FDataSources;
    int FDisableCount = 0;
    int FActiveOverride = -1;
    bool FEof = true;
    bool FBof = true;
    QString FLocateFields;                // the key-field text Locate last resolved
    std::vector<int> FLocateColumns;
};

// While alive, field values and RecNo of `dataSet` are those of record `recNo` (1-based in the
// current order) without moving the current record and without notification. Used by grids to
// paint one row. Nestable; restores the previous active record on destruction.
class VQ_DATA_EXPORT TActiveRecordScope {
public:
    TActiveRecordScope(TDataSet* dataSet, int recNo);
    ~TActiveRecordScope();
    TActiveRecordScope(const TActiveRecordScope&) = delete;
    TActiveRecordScope& operator=(const TActiveRecordScope&) = delete;
    // False when `recNo` was out of range (the active record is then unchanged).
    bool Valid() const { return FValid; }

private:
    TDataSet* FDataSet;
    int FSaved;
    bool FValid;
};

// RAII DisableControls/EnableControls; the enable also runs when an error passes.
class VQ_DATA_EXPORT TDisableControlsGuard {
public:
    explicit TDisableControlsGuard(TDataSet* dataSet);
    ~TDisableControlsGuard();
    TDisableControlsGuard(const TDisableControlsGuard&) = delete;
    TDisableControlsGuard& operator=(const TDisableControlsGuard&) = delete;

private:
    TDataSet* FDataSet;
};
