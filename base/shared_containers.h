// The two small containers of the window code: `_bufferPtr`, a shared
// reference-counted block without copy-on-write, and `_Array`, a growable
// array of plain records or pointers that grows by a fixed step.
//
// Both copy elements bytewise and run no element constructor or destructor,
// so they accept trivially copyable types only. Blocks come from malloc and
// calloc; a block that cannot be had throws std::bad_alloc rather than
// leaving a null block to be written through. An index that is negative or
// past the items in use throws std::out_of_range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace shared_containers_detail {

inline void* checked_malloc(std::size_t bytes)
{
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

inline void* checked_calloc(std::size_t count, std::size_t size)
{
    void* block = std::calloc(count ? count : 1, size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

}  // namespace shared_containers_detail

// A block of `size` bytes shared by every holder copied from one another; the
// last holder released frees it. A write through one holder is seen by all.
template <class T>
class _bufferPtr {
    static_assert(std::is_trivially_copyable_v<T>, "_bufferPtr holds plain data only");

public:
    // A new share count of 1; a data block of `size` bytes when size > 0
    // (not cleared), else no data and size 0.
    explicit _bufferPtr(std::int32_t size = 0)
    {
        count_ = static_cast<std::int32_t*>(shared_containers_detail::checked_malloc(sizeof(std::int32_t)));
        *count_ = 1;
        if (size > 0) {
            try {
                data_ = static_cast<T*>(shared_containers_detail::checked_malloc(static_cast<std::size_t>(size)));
            } catch (...) {
                std::free(count_);
                throw;
            }
            size_ = size;
        }
    }

    _bufferPtr(const _bufferPtr& other) : count_(other.count_), data_(other.data_), size_(other.size_)
    {
        if (count_)
            ++*count_;
    }

    _bufferPtr& operator=(const _bufferPtr& other)
    {
        if (this == &other || count_ == other.count_)
            return *this;
        Release();
        count_ = other.count_;
        data_ = other.data_;
        size_ = other.size_;
        if (count_)
            ++*count_;
        return *this;
    }

    ~_bufferPtr() { Release(); }

    // Gives up this holder's share; the last share frees the count and data.
    void Release()
    {
        if (!count_)
            return;
        if (--*count_ == 0) {
            std::free(count_);
            std::free(data_);
        }
        count_ = nullptr;
        data_ = nullptr;
        size_ = 0;
    }

    // Stores `text` with its terminator. A buffer of another size is replaced
    // by a new one of length + 1 bytes (the old share is released); a buffer
    // of the right size is overwritten in place, seen by every holder.
    void SetString(const char* text)
        requires std::is_same_v<T, char>
    {
        if (!text)
            text = "";
        const std::size_t length = std::strlen(text);
        if (length >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw std::bad_alloc();
        const auto needed = static_cast<std::int32_t>(length + 1);
        if (size_ != needed)
            *this = _bufferPtr(needed);
        std::memcpy(data_, text, length + 1);
    }

    T* Data() const { return data_; }
    std::int32_t Size() const { return size_; }
    // Number of holders sharing the block; 0 for a released holder.
    std::int32_t ShareCount() const { return count_ ? *count_ : 0; }
    // The text of a `_bufferPtr<char>`; the empty text when there is no data.
    const char* c_str() const
        requires std::is_same_v<T, char>
    {
        return data_ ? data_ : "";
    }

private:
    std::int32_t* count_ = nullptr;
    T* data_ = nullptr;
    std::int32_t size_ = 0;
};

// A growable array: full, it grows by `step` zero-filled slots; inserting
// shifts the tail up, deleting moves it down. Pointer items are never freed.
template <class T>
class _Array {
    static_assert(std::is_trivially_copyable_v<T>, "_Array copies its items bytewise");

public:
    // A step of 0 is taken as 1.
    explicit _Array(std::int32_t step) : step_(step > 0 ? step : 1) {}
    // A copy grows by the source's step.
    _Array(const _Array& other) : step_(other.step_) { *this = other; }
    ~_Array() { Clear(); }

    // Clears this array and appends the source's items in order, growing by
    // this array's own step.
    _Array& operator=(const _Array& other)
    {
        if (this == &other)
            return *this;
        Clear();
        for (std::int32_t i = 0; i < other.count_; ++i)
            Insert(count_, other.items_[i]);
        return *this;
    }

    // Stores `item` at `index`, moving the items from there up one slot; an
    // index at or past the end appends.
    void Insert(std::int32_t index, const T& item)
    {
        if (index < 0)
            throw std::out_of_range("_Array::Insert: negative index");
        if (count_ >= capacity_)
            Grow();
        if (index >= count_) {
            items_[count_] = item;
        } else {
            std::memmove(items_ + index + 1, items_ + index,
                         static_cast<std::size_t>(count_ - index) * sizeof(T));
            items_[index] = item;
        }
        ++count_;
    }

    void Append(const T& item) { Insert(count_, item); }

    // Removes the item at `index`; an index outside the items does nothing.
    // The capacity stays and the slot that falls out of use keeps its bytes.
    void Delete(std::int32_t index)
    {
        if (index < 0 || index >= count_)
            return;
        if (index < count_ - 1)
            std::memmove(items_ + index, items_ + index + 1,
                         static_cast<std::size_t>(count_ - 1 - index) * sizeof(T));
        --count_;
    }

    // Frees the item block: no items and capacity 0.
    void Clear()
    {
        if (!items_)
            return;
        std::free(items_);
        items_ = nullptr;
        count_ = 0;
        capacity_ = 0;
    }

    T& operator[](std::int32_t index) { return items_[checked(index)]; }
    const T& operator[](std::int32_t index) const { return items_[checked(index)]; }

    std::int32_t Count() const { return count_; }
    std::int32_t Capacity() const { return capacity_; }
    std::int32_t Step() const { return step_; }
    // The whole item block, `Capacity()` slots; null when the capacity is 0.
    const T* Slots() const { return items_; }
    T* begin() { return items_; }
    T* end() { return items_ + count_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + count_; }

    // Equal when the items in use are equal, in order; step and capacity
    // do not count.
    bool operator==(const _Array& other) const
    {
        if (count_ != other.count_)
            return false;
        for (std::int32_t i = 0; i < count_; ++i)
            if (!(items_[i] == other.items_[i]))
                return false;
        return true;
    }

private:
    std::int32_t checked(std::int32_t index) const
    {
        if (index < 0 || index >= count_)
            throw std::out_of_range("_Array: index outside the items");
        return index;
    }

    void Grow()
    {
        if (capacity_ > std::numeric_limits<std::int32_t>::max() - step_)
            throw std::bad_alloc();
        const std::int32_t capacity = capacity_ + step_;
        if (static_cast<std::size_t>(capacity) > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        T* items = static_cast<T*>(shared_containers_detail::checked_calloc(static_cast<std::size_t>(capacity), sizeof(T)));
        if (items_)
            std::memcpy(items, items_, static_cast<std::size_t>(capacity_) * sizeof(T));
        std::free(items_);
        items_ = items;
        capacity_ = capacity;
    }

    std::int32_t step_;
    T* items_ = nullptr;
    std::int32_t capacity_ = 0;
    std::int32_t count_ = 0;
};
