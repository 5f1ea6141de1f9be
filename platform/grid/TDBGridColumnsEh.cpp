/*
 * Keeps a grid's columns in display order and owns them. Each change to the list is made first and
 * then reported to the grid with the positions involved, so the grid can correct the indices it
 * holds against the finished list. Deleting goes through the column's destructor, which calls back
 * into Remove.
 */
#include "TDBGridColumnsEh.h"

#include "TColumnEh.h"
#include "TDBGridEh.h"

#include <algorithm>

TDBGridColumnsEh::TDBGridColumnsEh(TDBGridEh* grid) : FGrid(grid) {}

TDBGridColumnsEh::~TDBGridColumnsEh()
{
    // Each column is detached before it is freed, so its destructor does not call Remove and the
    // grid gets no notifications during teardown.
    std::vector<TColumnEh*> items;
    items.swap(FItems);
    for (TColumnEh* column : items) {
        column->Detach();
        delete column;
    }
}

TColumnEh* TDBGridColumnsEh::Items(int index) const
{
    return index >= 0 && index < Count() ? FItems[index] : nullptr;
}

int TDBGridColumnsEh::IndexOf(const TColumnEh* column) const
{
    const auto it = std::find(FItems.begin(), FItems.end(), column);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TColumnEh* TDBGridColumnsEh::Add()
{
    return Insert(Count());
}

TColumnEh* TDBGridColumnsEh::Insert(int index)
{
    index = std::clamp(index, 0, Count());
    auto* column = new TColumnEh(this);
    FItems.insert(FItems.begin() + index, column);
    if (FGrid)
        FGrid->ColumnInserted(index);
    return column;
}

void TDBGridColumnsEh::Delete(int index)
{
    delete Items(index);   // the column's destructor takes it out of the collection
}

void TDBGridColumnsEh::Clear()
{
    // Each Delete shrinks FItems through the column's destructor, which is what ends the loop.
    while (!FItems.empty())
        Delete(Count() - 1);
}

void TDBGridColumnsEh::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    TColumnEh* column = FItems[from];
    FItems.erase(FItems.begin() + from);
    // The target is the final position: moving 0 to 2 in A, B, C, D gives B, C, D after the erase
    // and B, C, A, D after the insert.
    FItems.insert(FItems.begin() + to, column);
    if (FGrid)
        FGrid->ColumnMoved(from, to);
}

void TDBGridColumnsEh::Remove(TColumnEh* column)
{
    const int index = IndexOf(column);
    if (index < 0)
        return;
    FItems.erase(FItems.begin() + index);
    if (FGrid)
        FGrid->ColumnRemoved(index);
}

void TDBGridColumnsEh::Changed() const
{
    if (FGrid)
        FGrid->ColumnsChanged();
}
