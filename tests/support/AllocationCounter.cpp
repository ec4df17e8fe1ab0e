/*
 * Counts heap allocations and frees made on the calling thread between start and stop. Without a
 * sanitizer, malloc, calloc, realloc and free are replaced by versions that count and then forward
 * to glibc's __libc_ functions, and operator new and delete reach them through std::malloc and
 * std::free, so each is counted once. Under a sanitizer malloc is left alone, and operator new and
 * delete count for themselves. The counters are thread_local and counting starts off, so
 * allocations on other threads never count. start zeroes them and stop copies them into allocs and
 * deallocs.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizer builds keep their own malloc, so only operator new and delete are counted there.
#define RAVO_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define RAVO_COUNT_MALLOC 0
#endif
#endif
#ifndef RAVO_COUNT_MALLOC
#define RAVO_COUNT_MALLOC 1
#endif

namespace
{
// Initial-exec TLS in the executable: reading it never allocates.
thread_local bool counting = false;
// Grows only while counting is set on this thread, and is zeroed by start.
thread_local std::size_t allocCount = 0;
thread_local std::size_t freeCount = 0;

inline void noteAlloc() noexcept
{
    if (counting)
        ++allocCount;
}
// free(nullptr) releases nothing, so it is not counted as a free.
inline void noteFree(void* p) noexcept
{
    if (counting && p != nullptr)
        ++freeCount;
}
} // namespace

#if RAVO_COUNT_MALLOC
extern "C"
{
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void __libc_free(void*);

    void* malloc(std::size_t size)
    {
        noteAlloc();
        return __libc_malloc(size);
    }
    void* calloc(std::size_t n, std::size_t size)
    {
        noteAlloc();
        return __libc_calloc(n, size);
    }
    void* realloc(void* p, std::size_t size)
    {
        // Each realloc call counts as one allocation and no free, whatever the pointer or size.
        noteAlloc();
        return __libc_realloc(p, size);
    }
    void free(void* p)
    {
        noteFree(p);
        __libc_free(p);
    }
}
#endif

namespace
{
void* countedNew(std::size_t size)
{
#if !RAVO_COUNT_MALLOC
    // Only when malloc is not replaced: otherwise the std::malloc below already counts, and
    // counting here too would count each new twice.
    noteAlloc();
#endif
    // A zero-size request asks for 1 byte, so a usable non-null pointer comes back. A null result
    // becomes std::bad_alloc.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* countedAlignedNew(std::size_t size, std::align_val_t align)
{
#if !RAVO_COUNT_MALLOC
    noteAlloc();
#endif
    void* p = nullptr;
    const auto a = static_cast<std::size_t>(align);
    // posix_memalign needs an alignment of at least sizeof(void*). For example, an alignment of 4
    // on a 64-bit build is raised to 8.
    if (posix_memalign(&p, a < sizeof(void*) ? sizeof(void*) : a, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
#if RAVO_COUNT_MALLOC
    noteAlloc(); // posix_memalign is not one of the counted entry points
#endif
    return p;
}
void countedDelete(void* p) noexcept
{
#if !RAVO_COUNT_MALLOC
    noteFree(p);
#endif
    // When malloc is replaced, this goes through the counting free, which makes the count.
    std::free(p);
}
} // namespace

void* operator new(std::size_t size)
{
    return countedNew(size);
}
void* operator new[](std::size_t size)
{
    return countedNew(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn the std::bad_alloc from countedNew into a null return.
    try
    {
        return countedNew(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedNew(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return countedAlignedNew(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return countedAlignedNew(size, a);
}
void operator delete(void* p) noexcept
{
    countedDelete(p);
}
void operator delete[](void* p) noexcept
{
    countedDelete(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    countedDelete(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    countedDelete(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    countedDelete(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    countedDelete(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    countedDelete(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    countedDelete(p);
}

namespace ravo::test
{
AllocationCounter::AllocationCounter() = default;
AllocationCounter::~AllocationCounter()
{
    stop();
}

// Resets this thread's counts and this object's results before turning counting on. The flag is
// per thread, not per object, so a second counter started on the same thread restarts the same
// counts.
void AllocationCounter::start()
{
    allocCount = 0;
    freeCount = 0;
    allocs = deallocs = 0;
    counting = true;
}

// Does nothing if counting is already off, which keeps the results of the last stop. It has no
// effect on a thread other than the one that called start, because the flag is per thread.
void AllocationCounter::stop()
{
    if (!counting)
        return;
    counting = false;
    allocs = allocCount;
    deallocs = freeCount;
}

// True when C malloc, calloc, realloc and free are counted as well, and false when only operator
// new and delete are.
bool AllocationCounter::countsMalloc() noexcept
{
    return RAVO_COUNT_MALLOC != 0;
}
} // namespace ravo::test
