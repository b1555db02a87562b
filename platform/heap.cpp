#include "platform/heap.h"

#include <malloc.h>

namespace plat {

void ReleaseFreeHeapPages() { malloc_trim(0); }

}  // namespace plat
