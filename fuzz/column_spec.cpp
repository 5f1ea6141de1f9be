// Fuzz target: column specs. The first byte picks one of the five columns of a list frame's
// grid, the rest is the column spec (UTF-8), applied once at 96 and once at 120 pixels per inch to
// columns in a known starting state. Each time the width is never negative, the column stays
// in its collection within its bounds, and the other columns keep every setting and their
// order. Only the width depends on the pixels per inch: all else comes out the same at both,
// and the width at 120 is never less than at 96.
#include "FuzzSupport.h"

#include "Base_ListFrame.h"
#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"
#include "TScreen.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr int ColumnCount = 5;

// Every setting of a column that a column spec could reach, and some it must not.
struct ColumnState {
    QString fieldName;
    QString caption;
    TAlignment titleAlignment;
    TSortMarkerEh sortMarker;
    int width;
    TAlignment alignment;
    bool wordWrap;
    bool checkboxes;
    bool autoFit;
    bool visible;
    QStringList keyList;
    QStringList pickList;

    auto Settings() const
    {
        return std::tie(fieldName, caption, titleAlignment, sortMarker, alignment, wordWrap, checkboxes, autoFit,
                        visible, keyList, pickList);
    }
    bool operator==(const ColumnState& other) const
    {
        return Settings() == other.Settings() && width == other.width;
    }
};

ColumnState StateOf(TColumnEh* column)
{
    return {column->FieldName(),      column->Title()->Caption(), column->Title()->Alignment(),
            column->Title()->SortMarker(), column->Width(),       column->Alignment(),
            column->WordWrap(),       column->Checkboxes(),       column->AutoFitColWidth(),
            column->Visible(),        column->KeyList(),          column->PickList()};
}

TBaseListFrame* Frame()
{
    static TBaseListFrame* frame = new TBaseListFrame();
    return frame;
}

// The settings of column i before a column spec: they differ from column to column, so that a
// setting carried to the wrong column shows.
ColumnState MakeStartingState(int i)
{
    const TAlignment alignments[] = {taLeftJustify, taRightJustify, taCenter};
    return {QStringLiteral("c%1").arg(i),
            QStringLiteral("标题%1").arg(i),
            taCenter,
            smNoneEh,
            40 + 10 * i,
            alignments[i % 3],
            i % 2 == 1,
            i % 3 == 0,
            i % 2 == 0,
            true,
            {QStringLiteral("0"), QStringLiteral("1")},
            {QStringLiteral("否%1").arg(i), QStringLiteral("是%1").arg(i)}};
}

const ColumnState& StartingState(int i)
{
    static const std::vector<ColumnState> states = [] {
        std::vector<ColumnState> made;
        for (int c = 0; c < ColumnCount; ++c)
            made.push_back(MakeStartingState(c));
        return made;
    }();
    return states[static_cast<size_t>(i)];
}

// Puts the five columns in their starting order and settings. The columns are made once and
// set back each time (setting an unchanged value does nothing), which is the same state as
// new columns at a fraction of the cost: each change lays the grid out again.
void ResetColumns(TDBGridColumnsEh* columns)
{
    if (columns->Count() != ColumnCount) {
        columns->Clear();
        for (int i = 0; i < ColumnCount; ++i)
            Frame()->ColumnByFieldName(StartingState(i).fieldName, true);
    }
    for (int i = 0; i < ColumnCount; ++i) {
        const ColumnState& start = StartingState(i);
        TColumnEh* column = Frame()->ColumnByFieldName(start.fieldName, false);
        column->SetIndex(i);
        column->Title()->SetCaption(start.caption);
        column->Title()->SetAlignment(start.titleAlignment);
        column->Title()->SetSortMarker(start.sortMarker);
        column->SetWidth(start.width);
        column->SetAlignment(start.alignment);
        column->SetWordWrap(start.wordWrap);
        column->SetCheckboxes(start.checkboxes);
        column->SetAutoFitColWidth(start.autoFit);
        column->SetVisible(start.visible);
        column->SetKeyList(start.keyList);
        column->SetPickList(start.pickList);
    }
    for (int i = 0; i < ColumnCount; ++i)
        FUZZ_CHECK(StateOf(columns->Items(i)) == StartingState(i), "the columns are back in their starting state");
}

// Applies the column spec to column `chosen` at the given pixels per inch; answers the column's state
// afterwards, having checked what must hold of every column.
ColumnState ApplyAt(int pixelsPerInch, int chosen, const QString& columnSpec)
{
    TScopedPixelsPerInch scope(pixelsPerInch);
    TDBGridColumnsEh* columns = Frame()->DBGridEh1->Columns();
    ResetColumns(columns);
    TColumnEh* column = columns->Items(chosen);
    std::vector<ColumnState> others;
    for (int i = 0; i < ColumnCount; ++i)
        if (i != chosen)
            others.push_back(StateOf(columns->Items(i)));

    Frame()->ApplyColumnSpec(column, columnSpec);

    FUZZ_CHECK(columns->Count() == ColumnCount, "a column spec neither adds nor frees columns");
    FUZZ_CHECK(column->Collection() == columns, "the column stays in its collection");
    const int index = column->Index();
    FUZZ_CHECK(index >= 0 && index < ColumnCount, "the column's index lies within the collection");
    FUZZ_CHECK(columns->Items(index) == column, "the collection holds the column at its index");
    FUZZ_CHECK(column->Width() >= 0, "the width is never negative");
    FUZZ_CHECK(column->FieldName() == QStringLiteral("c%1").arg(chosen), "a column spec never rebinds the column");
    std::vector<ColumnState> othersAfter;
    for (int i = 0; i < ColumnCount; ++i)
        if (i != index)
            othersAfter.push_back(StateOf(columns->Items(i)));
    FUZZ_CHECK(othersAfter == others, "the other columns keep their settings and their order");
    return StateOf(column);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::EnsureApplication();
    Frame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzz::EnsureApplication();
    const int chosen = data[0] % ColumnCount;
    const QString columnSpec = fuzz::Utf8Text(data + 1, size - 1);

    const ColumnState at96 = ApplyAt(96, chosen, columnSpec);
    const ColumnState at120 = ApplyAt(120, chosen, columnSpec);
    FUZZ_CHECK(at96.Settings() == at120.Settings(), "only the width depends on the pixels per inch");
    FUZZ_CHECK(at120.width >= at96.width, "a width scaled to 120 pixels per inch is never less than at 96");
    fuzz::DeliverPostedEvents();
    return 0;
}
