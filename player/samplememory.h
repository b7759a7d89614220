#pragma once

// How the process hands decoded samples' memory back to the system.
namespace SampleMemory {

// Decoded samples are large blocks (a loop holds 0.1-2 MB) made and freed as rows switch. glibc
// raises its mmap threshold each time such a block is freed; after that, the next ones come from
// the heap, and what is freed there stays resident between smaller blocks, so the program grows
// for minutes. A fixed threshold keeps each large block mapped on its own: freeing it returns its
// pages at once. Call first thing in main(), before any thread starts.
void returnFreedSamplesToTheSystem();

} // namespace SampleMemory
