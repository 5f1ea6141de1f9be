#include "VariantList.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>
#include <vector>

// The list keeps its values in slots, in the order they were added. A deleted value leaves a
// dead slot behind instead of moving every later value down, and a Fenwick tree over the dead
// slots turns a slot into its position and back in O(log n). The index is an open-addressing
// hash table of slots (linear probing, backward-shift deletion), so a value is stored once and
// equal values keep their order of addition within a probe run: the first one met is the first
// in the list. When more than half of the slots are dead they are swept out in one pass.

namespace {

// A value that equals nothing, not even itself (a NaN), can never be found; it is kept in
// the list but not in the index.
bool IsFindable(const Variant& value)
{
    return value == value;
}

uint64_t MixHash(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

[[noreturn]] void ThrowOutOfRange(int index, int count)
{
    throw EListError(QStringLiteral("列表索引越界（%1，共 %2 项）").arg(index).arg(count));
}

constexpr uint32_t kEmpty = 0;

// One entry of the index: the slot (plus one; 0 is an empty entry) and the upper half of the
// value's hash, so that most probes that are not the value cost no comparison of Variants.
struct Entry {
    uint32_t slotPlusOne = kEmpty;
    uint32_t tag = 0;
};

}  // namespace

class TVariantList::Private {
public:
    std::vector<Variant> values;
    std::vector<uint64_t> deadBits;   // one bit per slot; empty while none is dead
    int deadCount = 0;
    std::vector<int32_t> fenwick;     // dead values, 1-based over fenwickSize values; empty while none is dead
    size_t fenwickSize = 0;           // a power of two
    std::vector<Entry> table;         // size a power of two, at most half full
    size_t used = 0;
    // The last position answered by Get and its slot: walking the list in order costs O(1) a step.
    mutable int lastIndex = -1;
    mutable size_t lastSlot = 0;

    int Count() const { return static_cast<int>(values.size()) - deadCount; }

    bool IsDead(size_t slot) const
    {
        return deadCount > 0 && ((deadBits[slot >> 6] >> (slot & 63)) & 1u) != 0;
    }

    // ---- the index

    static uint64_t HashOf(const Variant& value) { return MixHash(static_cast<uint64_t>(value.Hash())); }

    size_t Home(uint64_t hash) const { return static_cast<size_t>(hash) & (table.size() - 1); }

    void Place(size_t slot, uint64_t hash)
    {
        const size_t mask = table.size() - 1;
        size_t at = Home(hash);
        while (table[at].slotPlusOne != kEmpty)
            at = (at + 1) & mask;
        table[at] = Entry{static_cast<uint32_t>(slot + 1), static_cast<uint32_t>(hash >> 32)};
        ++used;
    }

    // Builds the index again over the live, findable values, in slot order.
    void Rehash(size_t capacity)
    {
        table.assign(capacity, Entry{});
        used = 0;
        for (size_t slot = 0; slot < values.size(); ++slot)
            if (!IsDead(slot) && IsFindable(values[slot]))
                Place(slot, HashOf(values[slot]));
    }

    // Room in the index for one more entry (before its value is added).
    void MakeRoomForOne()
    {
        if ((used + 1) * 2 > table.size())
            Rehash(std::max<size_t>(16, table.size() * 2));
    }

    // The first slot holding a value equal to VALUE, or -1.
    int64_t FirstSlotOf(const Variant& value) const
    {
        if (table.empty())
            return -1;
        const uint64_t hash = HashOf(value);
        const uint32_t tag = static_cast<uint32_t>(hash >> 32);
        const size_t mask = table.size() - 1;
        for (size_t at = Home(hash); table[at].slotPlusOne != kEmpty; at = (at + 1) & mask) {
            const Entry& e = table[at];
            if (e.tag == tag && values[e.slotPlusOne - 1] == value)
                return static_cast<int64_t>(e.slotPlusOne - 1);
        }
        return -1;
    }

    // Takes SLOT out of the index; its value is still in the slot.
    void Erase(size_t slot)
    {
        const size_t mask = table.size() - 1;
        size_t hole = Home(HashOf(values[slot]));
        while (table[hole].slotPlusOne != slot + 1)
            hole = (hole + 1) & mask;
        // Backward shift: later entries of the run move into the hole when their home allows.
        for (size_t next = (hole + 1) & mask; table[next].slotPlusOne != kEmpty; next = (next + 1) & mask) {
            const size_t home = Home(HashOf(values[table[next].slotPlusOne - 1]));
            const bool canMove = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
            if (canMove) {
                table[hole] = table[next];
                hole = next;
            }
        }
        table[hole] = Entry{};
        --used;
    }

    // ---- positions

    // Dead values before SLOT.
    int DeadBefore(size_t slot) const
    {
        int sum = 0;
        for (size_t i = slot; i > 0; i &= i - 1)
            sum += fenwick[i];
        return sum;
    }

    int PositionOf(size_t slot) const
    {
        return deadCount == 0 ? static_cast<int>(slot) : static_cast<int>(slot) - DeadBefore(slot);
    }

    size_t SlotOf(int position) const
    {
        if (deadCount == 0)
            return static_cast<size_t>(position);
        if (lastIndex >= 0 && position == lastIndex)
            return lastSlot;
        size_t slot;
        if (lastIndex >= 0 && position == lastIndex + 1) {
            slot = lastSlot + 1;
            while (IsDead(slot))
                ++slot;
        } else {
            // The slot with POSITION + 1 live values up to and including it.
            size_t at = 0;
            int64_t remaining = position + 1;
            for (size_t step = fenwickSize; step > 0; step >>= 1) {
                if (at + step <= fenwickSize) {
                    const int64_t live = static_cast<int64_t>(step) - fenwick[at + step];
                    if (live < remaining) {
                        at += step;
                        remaining -= live;
                    }
                }
            }
            slot = at;
        }
        lastIndex = position;
        lastSlot = slot;
        return slot;
    }

    // A Fenwick tree of FENWICKSIZE values built from the dead bits in one pass.
    void BuildFenwick(size_t size)
    {
        fenwickSize = size;
        fenwick.assign(size + 1, 0);
        for (size_t slot = 0; slot < values.size() && slot < size; ++slot)
            fenwick[slot + 1] = IsDead(slot) ? 1 : 0;
        for (size_t i = 1; i <= size; ++i) {
            const size_t parent = i + (i & (~i + 1));
            if (parent <= size)
                fenwick[parent] += fenwick[i];
        }
    }

    void MarkDead(size_t slot)
    {
        if (deadCount == 0) {
            deadBits.assign((values.size() + 63) / 64 + 1, 0);
            BuildFenwick(std::bit_ceil(std::max<size_t>(64, values.size())));
        }
        deadBits[slot >> 6] |= uint64_t{1} << (slot & 63);
        ++deadCount;
        for (size_t i = slot + 1; i <= fenwickSize; i += i & (~i + 1))
            ++fenwick[i];
    }

    // Room for one more slot in the dead bits and the tree.
    void GrowForAdd()
    {
        if (deadCount == 0)
            return;
        if (deadBits.size() * 64 <= values.size())
            deadBits.resize(deadBits.size() * 2, 0);
        if (values.size() >= fenwickSize)
            BuildFenwick(fenwickSize * 2);
    }

    // Sweeps out the dead values once they are the majority: the list then costs no more memory
    // than its live values need, and the sweep's cost is spread over the deletions before it.
    void SweepWhenMostlyDead()
    {
        if (deadCount < 64 || static_cast<size_t>(deadCount) * 2 < values.size())
            return;
        std::vector<Variant> live;
        live.reserve(static_cast<size_t>(Count()));
        for (size_t slot = 0; slot < values.size(); ++slot)
            if (!IsDead(slot))
                live.push_back(std::move(values[slot]));
        values = std::move(live);
        deadBits.clear();
        deadCount = 0;
        fenwick.clear();
        fenwickSize = 0;
        lastIndex = -1;
        Rehash(std::max<size_t>(16, std::bit_ceil(values.size() * 2 + 2)));
    }

    void CheckIndex(int position) const
    {
        if (position < 0 || position >= Count())
            ThrowOutOfRange(position, Count());
    }
};

TVariantList::TVariantList() : d(std::make_unique<Private>()) {}
TVariantList::~TVariantList() = default;
TVariantList::TVariantList(TVariantList&&) noexcept = default;
TVariantList& TVariantList::operator=(TVariantList&&) noexcept = default;

int TVariantList::Add(const Variant& value)
{
    const int position = d->Count();
    d->GrowForAdd();
    const bool findable = IsFindable(value);
    if (findable)
        d->MakeRoomForOne();
    d->values.push_back(value);
    if (findable)
        d->Place(d->values.size() - 1, Private::HashOf(value));
    return position;
}

void TVariantList::Reserve(int count)
{
    if (count <= 0)
        return;
    d->values.reserve(static_cast<size_t>(count));
    const size_t capacity = std::bit_ceil(static_cast<size_t>(count) * 2 + 2);
    if (capacity > d->table.size())
        d->Rehash(capacity);
}

const Variant& TVariantList::Get(int index) const
{
    d->CheckIndex(index);
    return d->values[d->SlotOf(index)];
}

void TVariantList::Delete(int index)
{
    d->CheckIndex(index);
    const size_t slot = d->SlotOf(index);
    if (IsFindable(d->values[slot]))
        d->Erase(slot);
    d->values[slot] = Variant();
    d->MarkDead(slot);
    d->lastIndex = -1;
    d->SweepWhenMostlyDead();
}

int TVariantList::IndexOf(const Variant& value) const
{
    const int64_t slot = d->FirstSlotOf(value);
    return slot < 0 ? -1 : d->PositionOf(static_cast<size_t>(slot));
}

int TVariantList::Count() const
{
    return d->Count();
}

void TVariantList::Clear()
{
    d = std::make_unique<Private>();
}

bool TVariantList::CheckConsistency(QString* reason) const
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    // Walk the values: positions count the live ones; the index answers the first position of
    // each value.
    std::unordered_map<Variant, int> firstPosition;
    size_t findable = 0;
    int position = 0;
    int dead = 0;
    for (size_t slot = 0; slot < d->values.size(); ++slot) {
        if (d->IsDead(slot)) {
            ++dead;
            continue;
        }
        if (d->deadCount > 0 && d->DeadBefore(slot) != dead)
            return fail(QStringLiteral("slot %1 counts %2 dead values before it, not %3").arg(slot).arg(d->DeadBefore(slot)).arg(dead));
        const Variant& value = d->values[slot];
        if (IsFindable(value)) {
            ++findable;
            firstPosition.emplace(value, position);
            const int indexed = IndexOf(value);
            if (indexed != firstPosition.at(value))
                return fail(QStringLiteral("index sends %1 to position %2, not %3")
                                .arg(value.ToString()).arg(indexed).arg(firstPosition.at(value)));
        }
        if (&Get(position) != &value)
            return fail(QStringLiteral("position %1 is not slot %2").arg(position).arg(slot));
        ++position;
    }
    if (dead != d->deadCount)
        return fail(QStringLiteral("%1 dead values, %2 counted").arg(dead).arg(d->deadCount));
    if (findable != d->used)
        return fail(QStringLiteral("index holds %1 entries for %2 values").arg(d->used).arg(findable));
    return true;
}
