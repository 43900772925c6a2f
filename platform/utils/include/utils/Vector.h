#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace android {

// An ordered sequence of values.
template <typename T>
class Vector {
public:
    size_t size() const { return mItems.size(); }
    const T& operator[](size_t index) const { return mItems[index]; }

    // Appends the item and returns its index.
    size_t add(const T& item) {
        mItems.push_back(item);
        return mItems.size() - 1;
    }
    size_t add(T&& item) {
        mItems.push_back(std::move(item));
        return mItems.size() - 1;
    }

    typename std::vector<T>::const_iterator begin() const { return mItems.begin(); }
    typename std::vector<T>::const_iterator end() const { return mItems.end(); }

private:
    std::vector<T> mItems;
};

}  // namespace android
