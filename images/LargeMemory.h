#pragma once

#include <cstddef>

namespace kolbran {

// Memory for pictures and picture files, which are filled from end to end right after they
// are asked for. On Linux a block of 2 MB or more is asked for in transparent huge pages:
// filling it then costs a few page faults instead of one per 4 KB page, which otherwise takes
// a good part of the time of loading, turning or greying a picture. Elsewhere, and for
// smaller blocks, it is ordinary memory. nullptr when the memory is not there.
unsigned char* AllocateLarge(size_t size);
// Gives back a block of AllocateLarge with the size it was asked for.
void FreeLarge(unsigned char* data, size_t size);

}  // namespace kolbran
