#pragma once
// How the process's heap hands memory back, set once at start-up by the
// layer's process entry (and by programs that measure the game's memory).
#ifdef __GLIBC__
#include <malloc.h>
#endif

// Large blocks (decoded images, texture levels, the level's fixed-size
// arrays) are mapped for themselves: freed, they go back to the system at
// once, and their pages never written never become resident. glibc would
// otherwise raise the threshold after the first large free and serve later
// large blocks from heap memory already resident. The heap's top is kept
// up to a few megabytes, so that the rasteriser's blocks freed and taken
// again every frame do not fault their pages in anew.
inline void SetHeapPolicy() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
#endif
}
