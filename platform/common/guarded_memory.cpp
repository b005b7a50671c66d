// Memory between two inaccessible pages.
#include "common/guarded_memory.h"

#include <sys/mman.h>

namespace machine {

// Reserves the whole range inaccessible, then opens only the pages between the first and last.
// With Guard::END, 10 bytes start 4086 into the page, so the next byte faults. If either call
// fails, Bytes() stays null.
GuardedMemory::GuardedMemory(size_t bytes, Guard guard, bool executable) : byteCount_(bytes) {
    const size_t usable = RoundUp(bytes, PAGE_BYTES);
    mappingBytes_ = usable + 2 * PAGE_BYTES;
    mapping_ = mmap(nullptr, mappingBytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) return;

    uint8_t* first = static_cast<uint8_t*>(mapping_) + PAGE_BYTES;
    if (mprotect(first, usable, PROT_READ | PROT_WRITE | (executable ? PROT_EXEC : 0)) != 0) return;
    bytes_ = guard == Guard::START ? first : first + usable - bytes;
}

// A mapping whose pages could not be opened is still unmapped.
GuardedMemory::~GuardedMemory() {
    if (mapping_ != MAP_FAILED) munmap(mapping_, mappingBytes_);
}

}  // namespace machine
