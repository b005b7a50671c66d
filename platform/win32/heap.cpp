// GlobalAlloc and VirtualAlloc, with every block on the books.
#include "win32/heap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "common/guarded_memory.h"
#include "common/machine_state.h"

using namespace machine;

namespace {

// Serves two allocators from two tables keyed by start address: GlobalAlloc blocks come from the C
// heap, VirtualAlloc blocks from GuardedMemory objects that own their pages. Both pass MayAllocate
// first, then enter the block in its table and in the Live() counts, and each release takes it out
// of both. The tables and counts are used under the machine lock. VirtualProtect consults neither
// table and works from the address alone.
constexpr size_t LARGEST_BLOCK = 512 << 20;
constexpr uint8_t UNINITIALIZED = 0xCD;

struct Heap {
    std::map<const void*, std::span<uint8_t>> blocks;
    std::map<const void*, std::unique_ptr<GuardedMemory>> pages;
};

// ShouldFail is asked first, so even an oversized request consults it. A block of exactly
// 536,870,912 bytes still passes.
bool MayAllocate(size_t bytes) { return !ShouldFail(Call::ALLOCATION) && bytes <= LARGEST_BLOCK; }

void CountAllocation(size_t bytes) {
    ++Live().blocks;
    Live().blockBytes += bytes;
}

void CountRelease(size_t bytes) {
    --Live().blocks;
    Live().blockBytes -= bytes;
}

// Relies on Stop not returning, since the null pointer would be dereferenced next. The caller must
// hold the machine lock.
size_t SizeOfBlock(HGLOBAL block, const char* caller) {
    const auto* bytes = Find(The<Heap>().blocks, block);
    if (!bytes) Stop("%s of %p, which is not a live block", caller, block);
    return bytes->size();
}

}  // namespace

std::span<uint8_t> machine::BlockBytes(const void* address) {
    const auto* block = FindAtOrBelow(The<Heap>().blocks, address);
    if (!block) return {};
    // The block found may end before the address, so the offset is capped. In a 100-byte block, an
    // address 30 bytes in yields the last 70 bytes; one 150 bytes past the start yields none.
    const size_t offset =
        reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(block->data());
    return block->subspan(std::min(offset, block->size()));
}

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    MachineLock lock;
    if (!MayAllocate(bytes)) return nullptr;
    const bool zeroed = flags & GMEM_ZEROINIT;
    void* block = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!block) return nullptr;
    // Fills the block with a fixed byte, so that its first contents do not depend on what malloc
    // left there.
    if (!zeroed) memset(block, UNINITIALIZED, bytes);
    The<Heap>().blocks[block] = {static_cast<uint8_t*>(block), bytes};
    CountAllocation(bytes);
    return block;
}

SIZE_T WINAPI GlobalSize(HGLOBAL block) {
    MachineLock lock;
    return block ? SizeOfBlock(block, "GlobalSize") : 0;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL block) {
    if (!block) return nullptr;
    MachineLock lock;
    // The size comes from the table, so this has to precede the erase.
    CountRelease(SizeOfBlock(block, "GlobalFree"));
    The<Heap>().blocks.erase(block);
    std::free(block);
    return nullptr;
}

LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protection) {
    MachineLock lock;
    // MayAllocate stands last, so a request refused for its arguments never reaches ShouldFail.
    if (address || bytes == 0 || !(type & MEM_COMMIT) || !MayAllocate(bytes)) return nullptr;
    auto memory =
        std::make_unique<GuardedMemory>(bytes, Guard::START, protection == PAGE_EXECUTE_READWRITE);
    void* block = memory->Bytes();
    if (!block) return nullptr;
    The<Heap>().pages[block] = std::move(memory);
    CountAllocation(bytes);
    return block;
}

BOOL WINAPI VirtualFree(LPVOID address, SIZE_T bytes, DWORD type) {
    if (!address || bytes != 0 || type != MEM_RELEASE) return FALSE;
    MachineLock lock;
    const auto* memory = Find(The<Heap>().pages, address);
    if (!memory) Stop("VirtualFree of %p, which is not a live block", address);
    CountRelease((*memory)->ByteCount());
    The<Heap>().pages.erase(address);
    return TRUE;
}

// Pages are taken to have been plain data before, as all of the machine's are.
BOOL WINAPI VirtualProtect(LPVOID address, SIZE_T bytes, DWORD protection, PDWORD previous) {
    if (!previous) return FALSE;
    // mprotect needs a page-aligned start, so the range is stretched back to one. With 4096-byte
    // pages, address 0x5010 has a lead of 0x10: the call starts at 0x5000 and covers 0x10 bytes
    // more.
    const size_t lead = reinterpret_cast<uintptr_t>(address) % PAGE_BYTES;
    const int access = PROT_READ | PROT_WRITE | (protection == PAGE_READWRITE ? 0 : PROT_EXEC);
    *previous = PAGE_READWRITE;
    return mprotect(static_cast<char*>(address) - lead, lead + bytes, access) == 0;
}

// An x86 processor sees changed code by itself.
BOOL WINAPI FlushInstructionCache(HANDLE, LPCVOID, SIZE_T) { return TRUE; }
