/*
 * Sets glibc's mapping threshold to the fixed kThreshold once.
 */
#include "ui/startup/LargeBufferAllocation.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void LargeBufferAllocation::install()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, int(kThreshold));
#endif
}
