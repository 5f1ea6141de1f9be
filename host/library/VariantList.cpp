#include "VariantList.h"

#include "HashMix.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <utility>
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
    return value.Type() == VarType::Integer || value == value;
}

[[noreturn]] void ThrowOutOfRange(int index, int count)
{
    throw EListError(QStringLiteral("列表索引越界（%1，共 %2 项）").arg(index).arg(count));
}

constexpr uint32_t kEmpty = 0;
constexpr uint32_t kIntegerFlag = 0x80000000u;

// One entry of the index, eight bytes: the slot (plus one; 0 is an empty entry) and either a
// 32-bit integer value itself (node IDs mostly are such integers; the flag says so) or the
// upper half of the value's hash. An integer is then found without reading the list, most
// probes that are not the value cost no comparison of Variants, and an entry's home is known
// without reading its value.
struct Entry {
    uint32_t slotAndFlag = kEmpty;   // slot + 1, with kIntegerFlag when `payload` is the value
    uint32_t payload = 0;            // the integer value, or the hash's upper half

    bool Empty() const { return slotAndFlag == kEmpty; }
    size_t Slot() const { return (slotAndFlag & ~kIntegerFlag) - 1; }
    bool HoldsInteger() const { return (slotAndFlag & kIntegerFlag) != 0; }
    int32_t Integer() const { return static_cast<int32_t>(payload); }
};

bool IsSmallInteger(const Variant& value)
{
    return value.Type() == VarType::Integer && value.AsIntegerUnchecked() >= INT32_MIN &&
           value.AsIntegerUnchecked() <= INT32_MAX;
}

}  // namespace

class TVariantList::Private {
public:
    std::vector<Variant> values;
    std::vector<uint64_t> deadBits;   // one bit per slot; empty while none is dead
    int deadCount = 0;
    std::vector<int32_t> fenwick;     // dead slots per block of 64, 1-based over fenwickSize blocks
    size_t fenwickSize = 0;           // a power of two; 0 while none is dead
    std::vector<Entry> table;         // size a power of two, at most half full
    size_t used = 0;
    mutable size_t lastEntry = SIZE_MAX;   // the entry the last look-up found
    // The last position answered by Get and its slot: walking the list in order costs O(1) a step.
    mutable int lastIndex = -1;
    mutable size_t lastSlot = 0;

    int Count() const { return static_cast<int>(values.size()) - deadCount; }

    bool IsDead(size_t slot) const
    {
        return deadCount > 0 && ((deadBits[slot >> 6] >> (slot & 63)) & 1u) != 0;
    }

    // ---- the index

    static uint64_t HashOf(const Variant& value) { return HashMix(static_cast<uint64_t>(value.Hash())); }

    static uint32_t TagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
    size_t Home(uint32_t tag) const { return static_cast<size_t>(tag) & (table.size() - 1); }

    Entry MakeEntry(size_t slot, uint64_t hash) const
    {
        const Variant& value = values[slot];
        if (IsSmallInteger(value))
            return Entry{static_cast<uint32_t>(slot + 1) | kIntegerFlag,
                         static_cast<uint32_t>(static_cast<int32_t>(value.AsIntegerUnchecked()))};
        return Entry{static_cast<uint32_t>(slot + 1), TagOf(hash)};
    }

    // The home of an entry, from the entry alone.
    size_t HomeOf(const Entry& entry) const
    {
        if (entry.HoldsInteger())
            return Home(TagOf(HashOf(Variant(entry.Integer()))));
        return Home(entry.payload);
    }

    void Place(size_t slot, uint64_t hash)
    {
        const size_t mask = table.size() - 1;
        const Entry entry = MakeEntry(slot, hash);
        size_t at = Home(TagOf(hash));
        while (!table[at].Empty())
            at = (at + 1) & mask;
        table[at] = entry;
        ++used;
    }

    // Builds the index again over the live, findable slots. The entries are made in one pass
    // over the list, sorted by their home (a stable radix sort, so that equal values keep their
    // order) and placed in that order: the table is written front to back instead of at random,
    // which for a large list (a select all) is what the time goes into.
    void Rehash(size_t capacity)
    {
        table.assign(capacity, Entry{});
        used = 0;
        struct Pending {
            uint32_t home;
            Entry entry;
        };
        std::vector<Pending> pending;
        pending.reserve(static_cast<size_t>(Count()));
        for (size_t slot = 0; slot < values.size(); ++slot) {
            if (IsDead(slot) || !IsFindable(values[slot]))
                continue;
            const uint64_t hash = HashOf(values[slot]);
            pending.push_back(Pending{static_cast<uint32_t>(Home(TagOf(hash))), MakeEntry(slot, hash)});
        }
        std::vector<Pending> sorted(pending.size());
        const unsigned bits = static_cast<unsigned>(std::countr_zero(capacity));
        for (unsigned shift = 0; shift < bits; shift += 11) {
            size_t counts[2048] = {};
            for (const Pending& p : pending)
                ++counts[(p.home >> shift) & 2047];
            size_t start = 0;
            for (size_t& c : counts)
                start += std::exchange(c, start);
            for (const Pending& p : pending)
                sorted[counts[(p.home >> shift) & 2047]++] = p;
            pending.swap(sorted);
        }
        const size_t mask = capacity - 1;
        for (const Pending& p : pending) {
            size_t at = p.home;
            while (!table[at].Empty())
                at = (at + 1) & mask;
            table[at] = p.entry;
        }
        used = pending.size();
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
        const uint32_t tag = TagOf(hash);
        const size_t mask = table.size() - 1;
        const bool integer = IsSmallInteger(value);
        const int32_t sought = integer ? static_cast<int32_t>(value.AsIntegerUnchecked()) : 0;
        for (size_t at = Home(tag); !table[at].Empty(); at = (at + 1) & mask) {
            const Entry& e = table[at];
            // Two integers are equal when their values are; an integer entry can equal another
            // kind of value (1 equals 1.0), which is then compared as Variants, as is every
            // other entry whose hash half agrees.
            bool equal;
            if (e.HoldsInteger())
                equal = integer ? e.Integer() == sought : values[e.Slot()] == value;
            else
                equal = e.payload == tag && values[e.Slot()] == value;
            if (equal) {
                lastEntry = at;
                return static_cast<int64_t>(e.Slot());
            }
        }
        return -1;
    }

    // Takes SLOT out of the index (when its value is findable); the value stays in the slot.
    void Erase(size_t slot)
    {
        const size_t mask = table.size() - 1;
        // A deselect finds the value first: its entry is then known, and the value not read.
        const bool known = lastEntry < table.size() && !table[lastEntry].Empty() && table[lastEntry].Slot() == slot;
        if (!known && !IsFindable(values[slot]))
            return;
        size_t hole = known ? lastEntry : Home(TagOf(HashOf(values[slot])));
        while (table[hole].Empty() || table[hole].Slot() != slot)
            hole = (hole + 1) & mask;
        // Backward shift: later entries of the run move into the hole when their home allows.
        for (size_t next = (hole + 1) & mask; !table[next].Empty(); next = (next + 1) & mask) {
            const size_t home = HomeOf(table[next]);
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
    //
    // Dead slots are counted per block of 64 (one word of dead bits); the Fenwick tree sums
    // those counts, so it is 64 times smaller than the list and cheap to set up at the first
    // deletion.

    static int DeadInWordBefore(uint64_t word, size_t bit) { return std::popcount(word & ((uint64_t{1} << bit) - 1)); }

    // Dead slots before SLOT.
    int DeadBefore(size_t slot) const
    {
        int sum = 0;
        for (size_t i = slot >> 6; i > 0; i &= i - 1)
            sum += fenwick[i];
        return sum + DeadInWordBefore(deadBits[slot >> 6], slot & 63);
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
            // The last block with fewer than POSITION + 1 live slots before it, then the slot
            // inside it.
            size_t block = 0;
            int64_t remaining = position + 1;
            for (size_t step = fenwickSize; step > 0; step >>= 1) {
                if (block + step <= fenwickSize) {
                    const int64_t live = static_cast<int64_t>(step) * 64 - fenwick[block + step];
                    if (live < remaining) {
                        block += step;
                        remaining -= live;
                    }
                }
            }
            uint64_t liveBits = ~deadBits[block];
            for (; remaining > 1; --remaining)
                liveBits &= liveBits - 1;
            slot = block * 64 + static_cast<size_t>(std::countr_zero(liveBits));
        }
        lastIndex = position;
        lastSlot = slot;
        return slot;
    }

    // The tree over SIZE blocks, from the dead bits, in one pass.
    void BuildFenwick(size_t size)
    {
        fenwickSize = size;
        fenwick.assign(size + 1, 0);
        for (size_t block = 0; block < deadBits.size() && block < size; ++block)
            fenwick[block + 1] = std::popcount(deadBits[block]);
        for (size_t i = 1; i <= size; ++i) {
            const size_t parent = i + (i & (~i + 1));
            if (parent <= size)
                fenwick[parent] += fenwick[i];
        }
    }

    // Room in the dead bits and the tree for every slot so far and one more.
    void CoverSlots()
    {
        const size_t blocks = values.size() / 64 + 1;
        if (deadBits.size() < blocks)
            deadBits.resize(std::max(blocks, deadBits.size() * 2), 0);
        if (blocks > fenwickSize)
            BuildFenwick(std::bit_ceil(std::max(blocks, fenwickSize * 2)));
    }

    void MarkDead(size_t slot)
    {
        if (deadCount == 0)
            CoverSlots();
        deadBits[slot >> 6] |= uint64_t{1} << (slot & 63);
        ++deadCount;
        for (size_t i = (slot >> 6) + 1; i <= fenwickSize; i += i & (~i + 1))
            ++fenwick[i];
    }

    // Room for one more slot in the dead bits and the tree.
    void GrowForAdd()
    {
        if (deadCount > 0)
            CoverSlots();
    }

    // Sweeps out the dead slots once they are the majority: the list then costs no more memory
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

void TVariantList::AddAll(std::vector<Variant> values)
{
    if (values.empty())
        return;
    const size_t total = d->values.size() + values.size();
    // A large batch is indexed in one sorted pass; a small one entry by entry.
    if (values.size() * 8 < d->values.size() + 64) {
        for (Variant& value : values)
            Add(value);
        return;
    }
    d->GrowForAdd();
    if (d->values.empty())
        d->values = std::move(values);
    else
        d->values.insert(d->values.end(), std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    if (d->deadCount > 0)
        d->CoverSlots();
    d->Rehash(std::max<size_t>(16, std::bit_ceil(total * 2 + 2)));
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
    d->Erase(slot);
    // The value itself stays in its dead slot until the sweep: a deselect then need not touch it.
    d->MarkDead(slot);
    d->lastIndex = -1;
    d->SweepWhenMostlyDead();
}

int TVariantList::IndexOf(const Variant& value) const
{
    const int64_t slot = d->FirstSlotOf(value);
    if (slot < 0)
        return -1;
    const int position = d->PositionOf(static_cast<size_t>(slot));
    // A Delete of the position found (a deselect) then needs no search for its slot.
    d->lastIndex = position;
    d->lastSlot = static_cast<size_t>(slot);
    return position;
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
    // Walk the slots: positions count the live ones; the index answers the first position of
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
            return fail(QStringLiteral("slot %1 counts %2 dead slots before it, not %3").arg(slot).arg(d->DeadBefore(slot)).arg(dead));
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
        return fail(QStringLiteral("%1 dead slots, %2 counted").arg(dead).arg(d->deadCount));
    if (findable != d->used)
        return fail(QStringLiteral("index holds %1 entries for %2 values").arg(d->used).arg(findable));
    return true;
}
