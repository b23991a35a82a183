// Two small containers of the window code: _bufferPtr, a reference-counted
// block shared by every copy (no copy on write), and _Array, a growable
// array of plain records that grows by a fixed step.
#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

template <typename T>
class _bufferPtr {
public:
    explicit _bufferPtr(int size = 0)
        : count_(new int(1))
    {
        if (size > 0) {
            data_ = static_cast<T*>(std::malloc(static_cast<size_t>(size)));
            if (!data_) {
                delete count_;
                throw std::bad_alloc();
            }
            size_ = size;
        }
    }
    _bufferPtr(const _bufferPtr& other)
        : count_(other.count_), data_(other.data_), size_(other.size_)
    {
        if (count_)
            ++*count_;
    }
    _bufferPtr& operator=(const _bufferPtr& other)
    {
        if (this == &other || data_ == other.data_ && count_ == other.count_)
            return *this;
        release();
        count_ = other.count_;
        data_ = other.data_;
        size_ = other.size_;
        if (count_)
            ++*count_;
        return *this;
    }
    ~_bufferPtr() { release(); }

    // Copies the text with its terminator; a block of another size is
    // replaced by a new one (the old share is released).
    void SetString(const char* text)
    {
        static_assert(sizeof(T) == 1, "SetString is for character buffers");
        int needed = static_cast<int>(std::strlen(text)) + 1;
        if (size_ != needed)
            *this = _bufferPtr(needed);
        std::memcpy(data_, text, static_cast<size_t>(needed));
    }

    T* data() const { return data_; }
    int size() const { return size_; }
    int share_count() const { return count_ ? *count_ : 0; }

    void release()
    {
        if (!count_)
            return;
        if (--*count_ == 0) {
            delete count_;
            std::free(data_);
        }
        count_ = nullptr;
        data_ = nullptr;
        size_ = 0;
    }

private:
    int* count_ = nullptr;
    T* data_ = nullptr;
    int size_ = 0;
};

template <typename T>
class _Array {
    static_assert(std::is_trivially_copyable_v<T>, "_Array copies its items bytewise");

public:
    explicit _Array(int step) : step_(step < 1 ? 1 : step) {}
    _Array(const _Array& other) : step_(other.step_) { *this = other; }
    _Array& operator=(const _Array& other)
    {
        if (this == &other)
            return *this;
        Clear();
        for (int i = 0; i < other.count_; ++i)
            Insert(count_, other.items_[i]);
        return *this;
    }
    ~_Array() { Clear(); }

    // An index at or beyond the end appends; a negative index is refused.
    void Insert(int index, const T& item)
    {
        if (index < 0)
            return;
        if (count_ >= capacity_)
            grow();
        if (index >= count_) {
            std::memcpy(&items_[count_], &item, sizeof(T));
        } else {
            std::memmove(&items_[index + 1], &items_[index],
                         sizeof(T) * static_cast<size_t>(count_ - index));
            std::memcpy(&items_[index], &item, sizeof(T));
        }
        ++count_;
    }

    // Out-of-range indexes change nothing; the capacity stays.
    void Delete(int index)
    {
        if (index < 0 || count_ == 0 || index >= count_)
            return;
        if (index < count_ - 1)
            std::memmove(&items_[index], &items_[index + 1],
                         sizeof(T) * static_cast<size_t>(count_ - 1 - index));
        --count_;
    }

    void Clear()
    {
        if (!items_)
            return;
        std::free(items_);
        items_ = nullptr;
        count_ = 0;
        capacity_ = 0;
    }

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    int Step() const { return step_; }
    T* Items() const { return items_; }
    T& operator[](int index) { return items_[checked(index)]; }
    const T& operator[](int index) const { return items_[checked(index)]; }

private:
    int checked(int index) const
    {
        if (index < 0 || index >= capacity_)
            std::abort();  // an index outside the block is a programming error
        return index;
    }

    void grow()
    {
        size_t slots = static_cast<size_t>(capacity_) + static_cast<size_t>(step_);
        T* block = static_cast<T*>(std::calloc(slots, sizeof(T)));
        if (!block)
            throw std::bad_alloc();
        if (items_)
            std::memcpy(block, items_, sizeof(T) * static_cast<size_t>(capacity_));
        std::free(items_);
        items_ = block;
        capacity_ += step_;
    }

    int step_;
    T* items_ = nullptr;
    int capacity_ = 0;
    int count_ = 0;
};
