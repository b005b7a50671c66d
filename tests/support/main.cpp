// The start of every test program.
#include <gtest/gtest.h>

// LeakSanitizer hangs under the emulator; tests find leaks with machine::LiveResources instead.
// There the heap also has little room below the shadow memory, so freed blocks are not held long.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:allocator_may_return_null=1:quarantine_size_mb=32";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
