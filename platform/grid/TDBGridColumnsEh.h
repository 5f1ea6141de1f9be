// TDBGridColumnsEh: the ordered collection of a grid's columns, which owns them.
#pragma once

#include "GridExport.h"

#include <vector>

class TColumnEh;
class TDBGridEh;

// The columns of one grid in display order. Adding, moving or freeing a column repaints the grid.
class VQ_GRID_EXPORT TDBGridColumnsEh {
public:
    explicit TDBGridColumnsEh(TDBGridEh* grid);
    ~TDBGridColumnsEh();
    TDBGridColumnsEh(const TDBGridColumnsEh&) = delete;
    TDBGridColumnsEh& operator=(const TDBGridColumnsEh&) = delete;

    TDBGridEh* Grid() const { return FGrid; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // The column at `index`, or nullptr when out of range.
    TColumnEh* Items(int index) const;
    TColumnEh* operator[](int index) const { return Items(index); }
    // Position of `column`, or -1 when it is not in this collection.
    int IndexOf(const TColumnEh* column) const;

    // A new column appended at the end.
    TColumnEh* Add();
    // A new column at `index` (clamped to 0..Count).
    TColumnEh* Insert(int index);
    // Frees the column at `index`; out of range does nothing.
    void Delete(int index);
    // Frees every column.
    void Clear();
    // Moves the column at `from` to `to`, the others shift; out of range does nothing.
    void Move(int from, int to);

private:
    friend class TColumnEh;
    void Remove(TColumnEh* column);   // the column is being deleted
    void Changed() const;

    TDBGridEh* FGrid;
    std::vector<TColumnEh*> FItems;
};
