// The start of every test program.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>

#include "support/steering.h"

// LeakSanitizer hangs under the emulator; tests find leaks with machine::LiveResources instead.
// There the heap also has little room below the shadow memory, so freed blocks are not held long.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:allocator_may_return_null=1:quarantine_size_mb=32";
}

namespace {

// The emulator puts the stack in the lower half of the address space, and the sanitizer then has no
// shadow for the upper half. A test that maps and unmaps enough would be given memory there.
void FenceOffUnshadowedMemory() {
#ifdef __SANITIZE_ADDRESS__
    constexpr uintptr_t UPPER_HALF = 0x80000000, LAST_PAGE = 0xFFFFF000;
    if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) >= UPPER_HALF) return;
    mmap(reinterpret_cast<void*>(UPPER_HALF), LAST_PAGE - UPPER_HALF, PROT_NONE,
         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    FenceOffUnshadowedMemory();
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new test::SteeringWatch);
    return RUN_ALL_TESTS();
}
