/*
 * Holds one column's settings and works out what its cell shows for the active record. A setter
 * stores its value only when it differs and then calls Changed(), which travels from title to
 * column to collection to grid, where the layout is recomputed. Title caption, title button and
 * cell alignment are optional values: while unset they are derived on each read from the field
 * name, the grid's defaults or the field's type. For painting, GetColCellParams gathers text or
 * check state from the field and lets the handler adjust the result last.
 */
#include "TColumnEh.h"

#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"

#include "FieldTypes.h"
#include "TDataSet.h"
#include "TField.h"

// ---- TColumnTitleEh ----

QString TColumnTitleEh::Caption() const
{
    // An empty caption that was set explicitly still counts as set, so it does not fall back to
    // the field name.
    return FCaption.has_value() ? *FCaption : FColumn->FieldName();
}

void TColumnTitleEh::SetCaption(const QString& caption)
{
    if (FCaption == caption)
        return;
    FCaption = caption;
    Changed();
}

void TColumnTitleEh::SetAlignment(TAlignment alignment)
{
    if (FAlignment == alignment)
        return;
    FAlignment = alignment;
    Changed();
}

void TColumnTitleEh::SetSortMarker(TSortMarkerEh marker)
{
    if (FSortMarker == marker)
        return;
    FSortMarker = marker;
    Changed();
}

bool TColumnTitleEh::TitleButton() const
{
    if (FTitleButton.has_value())
        return *FTitleButton;
    const TDBGridEh* grid = FColumn->Grid();
    return grid && grid->ColumnDefValues()->TitleButton();
}

void TColumnTitleEh::SetTitleButton(bool button)
{
    // An unset optional compares unequal to both true and false. Setting the value the grid's
    // default already gives is therefore still stored, and the title stops following later changes
    // of that default.
    if (FTitleButton == button)
        return;
    FTitleButton = button;
    Changed();
}

void TColumnTitleEh::RestoreDefaultTitleButton()
{
    if (!FTitleButton.has_value())
        return;
    FTitleButton.reset();
    Changed();
}

void TColumnTitleEh::Changed() const
{
    FColumn->Changed();
}

// ---- TColumnEh ----

TColumnEh::TColumnEh(TDBGridColumnsEh* collection) : FCollection(collection), FTitle(this) {}

TColumnEh::~TColumnEh()
{
    // Remove runs while the column can still be found by its pointer. After Detach the collection
    // pointer is null and this step is skipped.
    if (FCollection)
        FCollection->Remove(this);
}

TDBGridEh* TColumnEh::Grid() const
{
    return FCollection ? FCollection->Grid() : nullptr;
}

int TColumnEh::Index() const
{
    return FCollection ? FCollection->IndexOf(this) : -1;
}

void TColumnEh::SetIndex(int index)
{
    if (FCollection)
        FCollection->Move(Index(), index);
}

void TColumnEh::SetFieldName(const QString& fieldName)
{
    if (FFieldName == fieldName)
        return;
    FFieldName = fieldName;
    Changed();
}

TField* TColumnEh::Field() const
{
    // The field is looked up by name on each call and not kept, so a closed, reopened or exchanged
    // data set leaves no stale pointer here.
    const TDBGridEh* grid = Grid();
    TDataSet* dataSet = grid ? grid->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active() || FFieldName.isEmpty())
        return nullptr;
    return dataSet->FindField(FFieldName);
}

void TColumnEh::SetWidth(int width)
{
    // Clamping comes before the comparison, so a negative width on a column of width 0 counts as
    // no change and triggers no layout.
    width = std::max(0, width);
    if (FWidth == width)
        return;
    FWidth = width;
    Changed();
}

TAlignment TColumnEh::Alignment() const
{
    if (FAlignment.has_value())
        return *FAlignment;
    const TField* field = Field();
    return field && IsNumericFieldType(field->DataType()) ? taRightJustify : taLeftJustify;
}

void TColumnEh::SetAlignment(TAlignment alignment)
{
    if (FAlignment == alignment)
        return;
    FAlignment = alignment;
    Changed();
}

void TColumnEh::RestoreDefaultAlignment()
{
    if (!FAlignment.has_value())
        return;
    FAlignment.reset();
    Changed();
}

void TColumnEh::SetWordWrap(bool wordWrap)
{
    if (FWordWrap == wordWrap)
        return;
    FWordWrap = wordWrap;
    Changed();
}

void TColumnEh::SetCheckboxes(bool checkboxes)
{
    if (FCheckboxes == checkboxes)
        return;
    FCheckboxes = checkboxes;
    Changed();
}

void TColumnEh::SetAutoFitColWidth(bool autoFit)
{
    if (FAutoFitColWidth == autoFit)
        return;
    FAutoFitColWidth = autoFit;
    Changed();
}

void TColumnEh::SetVisible(bool visible)
{
    if (FVisible == visible)
        return;
    FVisible = visible;
    Changed();
}

void TColumnEh::SetKeyList(const QStringList& keys)
{
    if (FKeyList == keys)
        return;
    FKeyList = keys;
    // Painting looks a key up for every cell: keep it a hash look-up, first entry winning.
    FKeyIndex.clear();
    // Inserting an existing key replaces its position, so running backwards leaves the first one.
    // For keys A, B, A the entry for A is first 2 and then overwritten with 0.
    for (int i = FKeyList.size() - 1; i >= 0; --i)
        FKeyIndex.insert(FKeyList[i], i);
    Changed();
}

void TColumnEh::SetPickList(const QStringList& picks)
{
    if (FPickList == picks)
        return;
    FPickList = picks;
    Changed();
}

int TColumnEh::PickIndexOf(const QString& valueText) const
{
    const auto it = FKeyIndex.constFind(valueText);
    // The two lists are set separately and may differ in length for a while. A key at position 3
    // with only two picks yields -1, and the caller falls back to the field's own text.
    if (it == FKeyIndex.cend() || *it >= FPickList.size())
        return -1;
    return *it;
}

QString TColumnEh::DisplayText() const
{
    const TField* field = Field();
    if (!field)
        return QString();
    // A null field skips the key list, so its text is never matched against a key, not even an
    // empty one.
    if (!FKeyIndex.isEmpty() && !field->IsNull()) {
        const int pick = PickIndexOf(field->AsString());
        if (pick >= 0)
            return FPickList[pick];
    }
    return field->DisplayText();
}

TCheckBoxState TColumnEh::DefaultCheckState() const
{
    const TField* field = Field();
    if (!field || field->IsNull())
        return cbUnchecked;
    // With a key list, the first key alone means checked; any other value, listed or not, gives an
    // unchecked box, and the Boolean reading below is not tried.
    if (!FKeyList.isEmpty())
        return field->AsString() == FKeyList.first() ? cbChecked : cbUnchecked;
    try {
        return field->AsBoolean() ? cbChecked : cbUnchecked;
    } catch (...) {
        // A text that reads as no Boolean shows an empty box rather than failing the paint.
        return cbUnchecked;
    }
}

void TColumnEh::GetColCellParams(TColCellParamsEh& params, bool editMode)
{
    // A check-box column hands over an empty text, so its value is not looked up as text. The
    // handler must run last: anything assigned after it would overwrite its adjustments.
    params.Text = FCheckboxes ? QString() : DisplayText();
    params.CheckState = FCheckboxes ? DefaultCheckState() : cbUnchecked;
    params.Alignment = Alignment();
    params.ReadOnly = true;
    FOnGetCellParams(this, editMode, params);
}

void TColumnEh::SetOnGetCellParams(TGetColCellParamsEventEh handler)
{
    FOnGetCellParams = std::move(handler);
    Changed();
}

void TColumnEh::Changed() const
{
    if (FCollection)
        FCollection->Changed();
}
