#include "VariantList.h"

#include <algorithm>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <vector>

namespace {

// The positions of one value, in increasing order. Nearly every value occurs once, so the
// first position is kept inline and the rest, if any, apart: a small node keeps look-ups
// in cache.
struct Positions {
    int first = -1;
    std::unique_ptr<std::vector<int>> more;

    void Append(int position)
    {
        if (first < 0) {
            first = position;
            return;
        }
        if (!more)
            more = std::make_unique<std::vector<int>>();
        more->push_back(position);
    }
    // Removes POSITION; answers whether none is left.
    bool Remove(int position)
    {
        if (first == position) {
            if (!more || more->empty())
                return true;
            first = more->front();
            more->erase(more->begin());
            return false;
        }
        if (more)
            more->erase(std::find(more->begin(), more->end(), position));
        return false;
    }
    void Renumber(int from, int to)
    {
        if (first == from)
            first = to;
        else if (more)
            *std::find(more->begin(), more->end(), from) = to;
    }
    std::vector<int> All() const
    {
        std::vector<int> all{first};
        if (more)
            all.insert(all.end(), more->begin(), more->end());
        return all;
    }
};

// A value that equals nothing, not even itself (a NaN), can never be found; it is kept in
// the list but not in the index.
bool IsFindable(const Variant& value)
{
    return value == value;
}

[[noreturn]] void ThrowOutOfRange(int index, int count)
{
    throw EListError(QStringLiteral("列表索引越界（%1，共 %2 项）").arg(index).arg(count));
}

}  // namespace

class TVariantList::Private {
public:
    std::vector<Variant> items;
    // The index's nodes come from a pool of their own, so that they lie together in memory
    // instead of between the blocks the growing item vector leaves behind; a look-up then
    // touches fewer pages.
    std::pmr::unsynchronized_pool_resource pool;
    std::pmr::unordered_map<Variant, Positions> index{&pool};

    void CheckIndex(int position) const
    {
        if (position < 0 || position >= static_cast<int>(items.size()))
            ThrowOutOfRange(position, static_cast<int>(items.size()));
    }
};

TVariantList::TVariantList() : d(std::make_unique<Private>()) {}
TVariantList::~TVariantList() = default;
TVariantList::TVariantList(TVariantList&&) noexcept = default;
TVariantList& TVariantList::operator=(TVariantList&&) noexcept = default;

int TVariantList::Add(const Variant& value)
{
    const int position = static_cast<int>(d->items.size());
    if (IsFindable(value))
        d->index[value].Append(position);
    d->items.push_back(value);
    return position;
}

const Variant& TVariantList::Get(int index) const
{
    d->CheckIndex(index);
    return d->items[static_cast<size_t>(index)];
}

void TVariantList::Delete(int index)
{
    d->CheckIndex(index);
    const auto removed = d->index.find(d->items[static_cast<size_t>(index)]);
    if (removed != d->index.end() && removed->second.Remove(index))
        d->index.erase(removed);
    d->items.erase(d->items.begin() + index);
    // Every later value moved one position down.
    for (int position = index; position < static_cast<int>(d->items.size()); ++position) {
        const auto moved = d->index.find(d->items[static_cast<size_t>(position)]);
        if (moved != d->index.end())
            moved->second.Renumber(position + 1, position);
    }
}

int TVariantList::IndexOf(const Variant& value) const
{
    const auto found = d->index.find(value);
    return found == d->index.end() ? -1 : found->second.first;
}

int TVariantList::Count() const
{
    return static_cast<int>(d->items.size());
}

void TVariantList::Clear()
{
    d->items.clear();
    d->index.clear();
}

bool TVariantList::CheckConsistency(QString* reason) const
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    size_t indexed = 0;
    for (const auto& [value, positions] : d->index) {
        const std::vector<int> all = positions.All();
        indexed += all.size();
        if (!std::is_sorted(all.begin(), all.end()))
            return fail(QStringLiteral("positions of %1 out of order").arg(value.ToString()));
        for (int position : all) {
            if (position < 0 || position >= Count() || !(d->items[static_cast<size_t>(position)] == value))
                return fail(QStringLiteral("index sends %1 to position %2").arg(value.ToString()).arg(position));
        }
    }
    const auto findable = static_cast<size_t>(std::count_if(d->items.begin(), d->items.end(), IsFindable));
    if (indexed != findable)
        return fail(QStringLiteral("index holds %1 positions for %2 values").arg(indexed).arg(findable));
    return true;
}
