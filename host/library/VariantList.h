#pragma once
// TVariantList: an ordered list of Variants with a hash index, so that IndexOf costs O(1) on
// average and Delete O(log n) however long the list is (the list frame's selection of node IDs).
#include "HostLibExport.h"

#include "Exception.h"
#include "Variant.h"

#include <QString>

#include <memory>
#include <vector>

// Raised for a position outside the list.
class VQ_HOSTLIB_EXPORT EListError : public Exception {
public:
    using Exception::Exception;
};

class VQ_HOSTLIB_EXPORT TVariantList {
public:
    TVariantList();
    ~TVariantList();
    TVariantList(TVariantList&&) noexcept;
    TVariantList& operator=(TVariantList&&) noexcept;
    TVariantList(const TVariantList&) = delete;
    TVariantList& operator=(const TVariantList&) = delete;

    // Appends VALUE at the end; answers its position (positions count from 0).
    int Add(const Variant& value);
    // The value at INDEX (O(1) while nothing was deleted, and walking the list in order;
    // O(log n) otherwise); throws EListError outside 0..Count()-1.
    const Variant& Get(int index) const;
    const Variant& operator[](int index) const { return Get(index); }
    // Appends VALUES in order, as Add would one by one; a large batch (a select all) is indexed
    // in one pass.
    void AddAll(std::vector<Variant> values);
    // Room for COUNT values in all, so that adding that many allocates nothing more.
    void Reserve(int count);
    // Removes the value at INDEX, moving the later ones one position down (O(log n));
    // throws EListError outside 0..Count()-1.
    void Delete(int index);
    // The first position holding a value equal to VALUE (Variant equality), -1 when none.
    int IndexOf(const Variant& value) const;
    int Count() const;
    void Clear();

    // Checks that the index answers every position and nothing else; false and a reason
    // when it does not. For tests.
    bool CheckConsistency(QString* reason = nullptr) const;

private:
    class Private;
    std::unique_ptr<Private> d;
};
