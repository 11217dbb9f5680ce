#pragma once

#include <cstddef>

// One large block that starts all zero and lives as long as the program may
// keep it (the World's records). On the desktop this is calloc, whose fresh
// pages are zero and become resident only where they are written. The
// browser's calloc clears every byte, which made the page commit all 53 MB
// of the World before the first frame; there the block is taken from
// memory the heap never reached, which WebAssembly guarantees zero.
// nullptr when there is no room. Free only with FreeZeroedBlock.
void* AllocateZeroedBlock(std::size_t bytes);
void FreeZeroedBlock(void* block);
