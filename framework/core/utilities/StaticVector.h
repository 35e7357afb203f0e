#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace velqo::utilities
{
/** A vector of at most N elements stored in place: the array followed by the
    element count. It never allocates, so copies are one block copy and any
    thread may use it; nothing is ever written past the capacity (operations
    that would grow it beyond N report false and leave it unchanged).

    Element slots past size() keep whatever they held; they take no part in
    comparisons. */
template <typename T, std::size_t N>
class StaticVector
{
public:
    static_assert (N > 0, "A StaticVector needs room for at least one element");
    static_assert (std::is_trivially_copyable_v<T>, "StaticVector copies its elements as one block");

    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;

    constexpr StaticVector() noexcept = default;

    /** Takes the first N values of the list. */
    constexpr StaticVector (std::initializer_list<T> values) noexcept
    {
        for (const auto& value : values)
            if (! push_back (value))
                break;
    }

    //==============================================================================
    static constexpr size_type capacity() noexcept { return N; }
    constexpr size_type size() const noexcept { return static_cast<size_type> (count); }
    constexpr bool empty() const noexcept { return count == 0; }
    constexpr bool full() const noexcept { return count == N; }

    /** Unchecked, as for std::vector. */
    constexpr T& operator[] (size_type index) noexcept { return elements[index]; }
    constexpr const T& operator[] (size_type index) const noexcept { return elements[index]; }

    constexpr T& front() noexcept { return elements[0]; }
    constexpr const T& front() const noexcept { return elements[0]; }
    constexpr T& back() noexcept { return elements[size() - 1]; }
    constexpr const T& back() const noexcept { return elements[size() - 1]; }

    constexpr T* data() noexcept { return elements.data(); }
    constexpr const T* data() const noexcept { return elements.data(); }
    constexpr iterator begin() noexcept { return elements.data(); }
    constexpr iterator end() noexcept { return elements.data() + size(); }
    constexpr const_iterator begin() const noexcept { return elements.data(); }
    constexpr const_iterator end() const noexcept { return elements.data() + size(); }

    //==============================================================================
    /** Appends a value; false (and nothing written) when full. */
    constexpr bool push_back (const T& value) noexcept
    {
        if (full())
            return false;

        elements[size()] = value;
        ++count;
        return true;
    }

    /** Removes the last element; nothing when empty. */
    constexpr void pop_back() noexcept
    {
        if (count > 0)
            --count;
    }

    /** Inserts before `index` (size() appends), shifting the rest up; false
        (and nothing changed) when full or when index > size(). */
    constexpr bool insert (size_type index, const T& value) noexcept
    {
        if (full() || index > size())
            return false;

        std::copy_backward (begin() + index, end(), end() + 1);
        elements[index] = value;
        ++count;
        return true;
    }

    /** Removes one element, shifting the rest down; nothing when out of range. */
    constexpr void erase (size_type index) noexcept { erase (index, index + 1); }

    /** Removes the elements [first, last), clipped to the current size. */
    constexpr void erase (size_type first, size_type last) noexcept
    {
        last = std::min (last, size());

        if (first >= last)
            return;

        std::copy (begin() + last, end(), begin() + first);
        count -= static_cast<std::uint64_t> (last - first);
    }

    constexpr void clear() noexcept { count = 0; }

    /** Grows (new elements value-initialised) or shrinks, at most to N. */
    constexpr void resize (size_type newSize) noexcept
    {
        newSize = std::min (newSize, N);

        for (auto i = size(); i < newSize; ++i)
            elements[i] = T {};

        count = static_cast<std::uint64_t> (newSize);
    }

    friend constexpr bool operator== (const StaticVector& a, const StaticVector& b) noexcept
    {
        return a.count == b.count && std::equal (a.begin(), a.end(), b.begin());
    }

    friend constexpr bool operator!= (const StaticVector& a, const StaticVector& b) noexcept { return ! (a == b); }

private:
    std::array<T, N> elements {};
    std::uint64_t count = 0;
};
} // namespace velqo::utilities
