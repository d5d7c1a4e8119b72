/*
 * Tunes glibc's malloc with mallopt and malloc_trim; elsewhere both calls compile to nothing.
 */
#include "ui/common/MallocArenas.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void MallocArenas::keepLargeBuffersOut()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, int(kLargeBuffer));
#endif
}

void MallocArenas::giveBackFreedPages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
