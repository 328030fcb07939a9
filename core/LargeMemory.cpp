/*
 * Hands out large buffers. On Linux a block of 2 MiB or more comes from an anonymous mapping that
 * is trimmed to start on a 2 MiB boundary and marked for huge pages. Other blocks come from
 * nothrow new[]. FreeLarge must get the size that was asked for, because that size alone decides
 * between munmap and delete[].
 */
#include "core/LargeMemory.h"

#include <cstdint>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace kolbran {

namespace {

#ifdef __linux__
constexpr size_t kHugePage = size_t(2) << 20;

size_t HugePagesFor(size_t size)
{
    // Rounds up to whole 2 MiB units, e.g. 3 MiB → 4 MiB.
    return (size + kHugePage - 1) / kHugePage * kHugePage;
}
#endif

}  // namespace

unsigned char* AllocateLarge(size_t size, bool zeroed)
{
#ifdef __linux__
    if (size >= kHugePage) {
        // Mapped with a huge page's worth to spare, then cut to the huge pages inside.
        const size_t used = HugePagesFor(size);
        // The extra 2 MiB ensures an aligned start with `used` bytes after it; the head and tail
        // outside are unmapped, leaving exactly what FreeLarge unmaps. Anonymous pages read 0, so
        // `zeroed` needs no work here.
        void* mapped = mmap(nullptr, used + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        auto* base = static_cast<unsigned char*>(mapped);
        auto* data = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(base) + kHugePage - 1) &
                                                      ~uintptr_t(kHugePage - 1));
        if (data > base)
            munmap(base, size_t(data - base));
        if (base + used + kHugePage > data + used)
            munmap(data + used, size_t(base + used + kHugePage - (data + used)));
        // Only advice: the memory is usable whether or not huge pages are given.
        madvise(data, used, MADV_HUGEPAGE);
        return data;
    }
#endif
    if (zeroed)
        return new (std::nothrow) unsigned char[size]();
    return new (std::nothrow) unsigned char[size];
}

void FreeLarge(unsigned char* data, size_t size)
{
    if (!data)
        return;
#ifdef __linux__
    if (size >= kHugePage) {
        munmap(data, HugePagesFor(size));
        return;
    }
#endif
    delete[] data;
}

}  // namespace kolbran
