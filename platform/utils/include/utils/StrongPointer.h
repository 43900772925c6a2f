/*
 * Keeps an object alive by holding one count on it for as long as a non-null sp points at it.
 * Constructors from a pointer or another sp take a count through acquire(), the destructor and
 * clear() give it back through release(), and moves and swaps pass it on without touching the
 * counter.
 */
#pragma once

#include <cstddef>
#include <utility>

namespace android {

// A strong reference to a reference-counted object (see RefBase).
template <typename T>
class sp {
public:
    sp() = default;
    sp(std::nullptr_t) {}                      // NOLINT(google-explicit-constructor)
    sp(T* other) : mPtr(other) { acquire(); }  // NOLINT(google-explicit-constructor)
    sp(const sp& other) : mPtr(other.mPtr) { acquire(); }
    sp(sp&& other) noexcept : mPtr(other.mPtr) { other.mPtr = nullptr; }
    template <typename U>
    sp(const sp<U>& other) : mPtr(other.get()) {  // NOLINT(google-explicit-constructor)
        // The count lives in the object, so an sp<U> and an sp<T> to it share one.
        acquire();
    }
    ~sp() { release(); }

    // Copy and swap: safe when other is this reference itself.
    sp& operator=(const sp& other) {  // NOLINT(bugprone-unhandled-self-assignment)
        sp copy(other);
        swap(copy);
        return *this;
    }
    sp& operator=(sp&& other) noexcept {
        sp moved(std::move(other));
        // The old pointer is now in moved, whose destructor drops its count on return.
        swap(moved);
        return *this;
    }
    sp& operator=(std::nullptr_t) {
        clear();
        return *this;
    }

    void clear() {
        release();
        mPtr = nullptr;
    }
    void swap(sp& other) noexcept { std::swap(mPtr, other.mPtr); }

    T* get() const { return mPtr; }
    T& operator*() const { return *mPtr; }
    T* operator->() const { return mPtr; }
    explicit operator bool() const { return mPtr != nullptr; }

    template <typename U>
    bool operator==(const sp<U>& other) const {
        // Compares addresses, not the contents of the objects.
        return mPtr == other.get();
    }
    template <typename U>
    bool operator!=(const sp<U>& other) const {
        return mPtr != other.get();
    }
    bool operator==(std::nullptr_t) const { return mPtr == nullptr; }
    bool operator!=(std::nullptr_t) const { return mPtr != nullptr; }

private:
    void acquire() const {
        if (mPtr)
            mPtr->incStrong();
    }
    void release() const {
        if (mPtr)
            mPtr->decStrong();
    }

    T* mPtr = nullptr;
};

}  // namespace android
