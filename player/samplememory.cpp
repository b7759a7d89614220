#include "player/samplememory.h"

#include <malloc.h>

namespace {

// glibc's own starting threshold; setting it at all stops the threshold from rising.
constexpr int kMmapThresholdBytes = 128 * 1024;

} // namespace

void SampleMemory::returnFreedSamplesToTheSystem()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
#endif
}
