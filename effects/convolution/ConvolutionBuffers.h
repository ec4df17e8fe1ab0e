#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace vortel
{
// The smallest power of two that is n or more (1 for n of 1 or less): partition sizes.
inline int nextPowerOfTwo(int n) noexcept
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// An owning array of samples for the convolvers. resize always leaves it zeroed and
// reallocates only when the length changes; swap exchanges two arrays without copying.
// A new array comes zeroed from the allocator, so the pages of a large one are not made
// resident until they are written: an instance whose reverb never plays does not pay for
// its history.
template <typename T> class Buffer
{
    static_assert(std::is_trivial_v<T>, "zeroed bytes must be a valid value");

public:
    Buffer() = default;
    explicit Buffer(std::uint64_t n) { resize(n); }
    // A view of n entries inside memory that something else owns and frees; a resize
    // makes it an array of its own.
    Buffer(T* borrowed, std::uint64_t n) noexcept : data(borrowed), length(n), owned(false) {}
    virtual ~Buffer() { release(); }

    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Sets the length to n and every entry to zero.
    void resize(std::uint64_t n)
    {
        if (n != length)
        {
            release();
            data = nullptr;
            length = 0;
            owned = true;
            if (n > 0)
            {
                data = static_cast<T*>(std::calloc(static_cast<std::size_t>(n), sizeof(T)));
                if (data == nullptr)
                    throw std::bad_alloc();
                length = n;
            }
            return; // zeroed already
        }

        clear();
    }

    // Sets every entry to zero.
    void clear() noexcept
    {
        if (length > 0)
            std::memset(data, 0, static_cast<std::size_t>(length) * sizeof(T));
    }

    void swap(Buffer& other) noexcept
    {
        std::swap(data, other.data);
        std::swap(length, other.length);
        std::swap(owned, other.owned);
    }

    T& operator[](std::uint64_t i) noexcept { return data[i]; }
    const T& operator[](std::uint64_t i) const noexcept { return data[i]; }

    T* data = nullptr;
    std::uint64_t length = 0;

private:
    void release() noexcept
    {
        if (owned)
            std::free(data);
    }

    bool owned = true; // false for a view
};

// A half spectrum in split form: real parts and imaginary parts of `length` bins.
class ComplexBuffer final
{
public:
    explicit ComplexBuffer(std::uint64_t n) : length(n), re(n), im(n) {}
    // A view of n real and n imaginary parts owned elsewhere.
    ComplexBuffer(float* realParts, float* imaginaryParts, std::uint64_t n) noexcept
        : length(n), re(realParts, n), im(imaginaryParts, n)
    {
    }

    // Sets every bin to zero.
    void clear() noexcept
    {
        re.clear();
        im.clear();
    }

    std::uint64_t length;
    Buffer<float> re;
    Buffer<float> im;
};
} // namespace vortel
