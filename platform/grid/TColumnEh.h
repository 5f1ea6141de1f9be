// TColumnEh: one column of the data grid (field, title, width, alignment, value lists, check boxes).
#pragma once

#include "GridExport.h"
#include "GridTypes.h"
#include "TEvent.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class TColumnEh;
class TDBGridColumnsEh;
class TDBGridEh;
class TField;

// What a column computes for one cell of the active record, before the cell is drawn.
struct TColCellParamsEh {
    QString Text;                             // the text the cell shows (DisplayText)
    TCheckBoxState CheckState = cbUnchecked;  // state of a check-box cell
    QFont Font;
    QColor FontColor;
    QColor Background;
    TAlignment Alignment = taLeftJustify;
    TGridDrawState State = 0;
    bool ReadOnly = true;                     // the grid is read-only
};

// A column's own cell-parameters handler: (the column, edit mode, the parameters to adjust).
using TGetColCellParamsEventEh = TEvent<void(QObject* Sender, bool EditMode, TColCellParamsEh& Params)>;

// The title of a column: caption, alignment, sort marker, and whether it acts as a button.
class VQ_GRID_EXPORT TColumnTitleEh {
public:
    explicit TColumnTitleEh(TColumnEh* column) : FColumn(column) {}

    // The caption set, or the column's field name while none was set.
    QString Caption() const;
    void SetCaption(const QString& caption);
    bool CaptionAssigned() const { return FCaption.has_value(); }

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment alignment);

    TSortMarkerEh SortMarker() const { return FSortMarker; }
    void SetSortMarker(TSortMarkerEh marker);

    // The title's own button setting, or the grid's default for column titles while none was set.
    bool TitleButton() const;
    void SetTitleButton(bool button);
    // Back to following the grid's default.
    void RestoreDefaultTitleButton();

private:
    void Changed() const;

    TColumnEh* FColumn;
    std::optional<QString> FCaption;
    TAlignment FAlignment = taLeftJustify;
    TSortMarkerEh FSortMarker = smNoneEh;
    std::optional<bool> FTitleButton;
};

// A grid column. Columns belong to their grid's column collection (TDBGridColumnsEh::Add);
// deleting a column takes it out of the collection and the grid repaints.
class VQ_GRID_EXPORT TColumnEh : public QObject {
    Q_OBJECT
public:
    // Width of a new column in pixels.
    static constexpr int DefaultWidth = 64;

    ~TColumnEh() override;

    TDBGridColumnsEh* Collection() const { return FCollection; }
    TDBGridEh* Grid() const;

    // Position in the collection (0-based); setting it moves the column, the others shift.
    // A position outside the collection leaves the column where it is.
    int Index() const;
    void SetIndex(int index);

    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& fieldName);
    // The field of the grid's data set named FieldName (case-insensitive); nullptr when the
    // grid has no open data set or the data set has no such field.
    TField* Field() const;

    TColumnTitleEh* Title() { return &FTitle; }
    const TColumnTitleEh* Title() const { return &FTitle; }

    // Width in pixels (at least 0).
    int Width() const { return FWidth; }
    void SetWidth(int width);

    // Alignment of the cell text: the one set, or right for numeric fields and left otherwise.
    TAlignment Alignment() const;
    void SetAlignment(TAlignment alignment);
    void RestoreDefaultAlignment();

    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool wordWrap);
    // The cells show a check box instead of text.
    bool Checkboxes() const { return FCheckboxes; }
    void SetCheckboxes(bool checkboxes);
    // The column takes part when the grid fits its columns to its width.
    bool AutoFitColWidth() const { return FAutoFitColWidth; }
    void SetAutoFitColWidth(bool autoFit);
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);

    // Value lists of equal length: a field value whose text equals KeyList[i] shows PickList[i].
    const QStringList& KeyList() const { return FKeyList; }
    void SetKeyList(const QStringList& keys);
    const QStringList& PickList() const { return FPickList; }
    void SetPickList(const QStringList& picks);

    // The text the column shows for the data set's active record: the pick entry when the
    // field's value text equals a key, otherwise the field's display text; "" without a field.
    QString DisplayText() const;
    // The check state a check-box cell shows for the active record without a handler: checked
    // when the field's value text equals the first key (with a key list) or the field is true.
    TCheckBoxState DefaultCheckState() const;

    // Fills `params` for the active record (text, check state and the column's alignment;
    // font and colours are left as given) and then runs OnGetCellParams.
    void GetColCellParams(TColCellParamsEh& params, bool editMode = false);

    // The column's own cell-parameters handler, run by GetColCellParams for every cell painted.
    const TGetColCellParamsEventEh& OnGetCellParams() const { return FOnGetCellParams; }
    void SetOnGetCellParams(TGetColCellParamsEventEh handler);

private:
    friend class TDBGridColumnsEh;
    friend class TColumnTitleEh;
    explicit TColumnEh(TDBGridColumnsEh* collection);
    void Changed() const;
    void Detach() { FCollection = nullptr; }
    int PickIndexOf(const QString& valueText) const;

    TDBGridColumnsEh* FCollection;
    QString FFieldName;
    TColumnTitleEh FTitle;
    int FWidth = DefaultWidth;
    std::optional<TAlignment> FAlignment;
    bool FWordWrap = false;
    bool FCheckboxes = false;
    bool FAutoFitColWidth = true;
    bool FVisible = true;
    QStringList FKeyList;
    QStringList FPickList;
    QHash<QString, int> FKeyIndex;   // key text -> first position in FKeyList
    TGetColCellParamsEventEh FOnGetCellParams;
};
