#pragma once

#include <cstddef>

namespace kolbran {

// Memory for large tables, pictures and picture files, which are filled right after they are
// asked for. On Linux a block of 2 MB or more is asked for in transparent huge pages: filling
// it then costs a few page faults instead of one per 4 KB page, which otherwise takes a good
// part of the time of loading, turning or greying a picture or of indexing a large file.
// Elsewhere, and for smaller blocks, it is ordinary memory. With `zeroed` every byte reads 0
// (on Linux a large block is zero pages, touched only as it is used). nullptr when the memory
// is not there.
unsigned char* AllocateLarge(size_t size, bool zeroed = false);
// Gives back a block of AllocateLarge with the size it was asked for.
void FreeLarge(unsigned char* data, size_t size);

}  // namespace kolbran
