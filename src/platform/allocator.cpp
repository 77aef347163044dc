#include "allocator.h"

// Any C library header says which library it is.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void give_large_blocks_back() {
#if defined(__GLIBC__)
  // Setting the threshold also stops glibc from raising it after each large free, which would
  // otherwise send the next picture into the heap, where freed memory stays.
  mallopt(M_MMAP_THRESHOLD, 256 << 10);
  // And the free memory at the top of the heap goes back once it passes the same size (a raised
  // threshold raised this one too).
  mallopt(M_TRIM_THRESHOLD, 256 << 10);
#endif
}
