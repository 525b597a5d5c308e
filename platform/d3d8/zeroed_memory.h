// zeroed_memory.h: an allocator for texel memory that reads as zero without being written
// first, and that can hand out memory of its owner's instead (for the texture loader and the
// textures; not for the game).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

// A large block comes straight from the system as untouched zero pages, and elements are not
// value-initialised over it, so memory that is filled later is written once, not twice. Given
// a place, a request of exactly its `count` elements is served from it (and never freed): a
// picture decoded straight into the texture level it is for.
template <typename T>
struct ZeroedAllocator {
    using value_type = T;
    T* place = nullptr;
    size_t count = 0;

    ZeroedAllocator() = default;
    ZeroedAllocator(T* at, size_t elements) : place(at), count(elements) {}
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        if (place != nullptr && n == count) {
            return place;
        }
        void* memory = std::calloc(n, sizeof(T));
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t)
    {
        if (memory != place) {
            std::free(memory);
        }
    }
    template <typename U>
    void construct(U* at)
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    bool operator==(const ZeroedAllocator& other) const
    {
        return place == other.place && count == other.count;
    }
    bool operator!=(const ZeroedAllocator& other) const
    {
        return !(*this == other);
    }
};

using ZeroedBytes = std::vector<unsigned char, ZeroedAllocator<unsigned char>>;
