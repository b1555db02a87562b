// The process heap as the system sees it.
#pragma once
namespace plat {

// Gives the pages of freed heap blocks back to the system. The C library keeps them otherwise:
// blocks of many sizes freed and allocated round after round leave free pages between live
// blocks, and the process's private memory only grows. Takes a few milliseconds on a large heap.
void ReleaseFreeHeapPages();

}  // namespace plat
