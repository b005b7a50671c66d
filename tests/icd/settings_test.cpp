// The registry's switches, and the allocator that the core is handed.
#include <gtest/gtest.h>

#include "chip/chip_state.h"
#include "icd/os_services.h"
#include "machine.h"
#include "support/steering.h"

namespace {

using namespace kestrel;

// Checks what registry text makes of the option bits, then how the allocation callbacks behave at
// their limits. Each case starts from an empty registry, writes one value and reads the options
// afresh, so no case depends on the one before. The handle count taken at the start must still
// hold at the end. The second test goes through the callback table alone and follows one block
// through a failed and a successful growth.
TEST(Settings, OnlyTheKeywordTurnsASwitch) {
    const struct {
        const char* name;
        const char* text;
        bool terminated;
        uint32_t options;
    } cases[] = {
        {"Other", "ON", true, OPTION_BUFFER_REGIONS},
        {"ICDRegion", "off", true, 0},
        {"ICDRegion", "NO", true, OPTION_BUFFER_REGIONS},
        {"VO", "oN", true, OPTION_BUFFER_REGIONS | OPTION_LOCAL_TEXTURES},
        {"VO", "ON ", true, OPTION_BUFFER_REGIONS},
        {"ICDFlip", "ON", false, OPTION_BUFFER_REGIONS | OPTION_PAGE_FLIP},
        {"ICDFlip", "ONONONONON", false, OPTION_BUFFER_REGIONS},
        {"ICDFlip", "ONONONONON", true, OPTION_BUFFER_REGIONS},
    };
    const test::SteeringGuard restore;
    machine::ClearRegistry();
    const unsigned handles = machine::LiveResources().handles;
    EXPECT_EQ(ReadDriverOptions(), OPTION_BUFFER_REGIONS);
    for (const auto& c : cases) {
        machine::ClearRegistry();
        machine::SetRegistryValue(c.name, c.text, c.terminated);
        EXPECT_EQ(ReadDriverOptions(), c.options) << c.name << '=' << c.text;
    }
    EXPECT_EQ(machine::LiveResources().handles, handles) << "a key left open";
}

TEST(OsInterface, RefusesOverflowAndKeepsABlockThatCannotGrow) {
    const OsInterface os = OsInterfaceFor(nullptr);
    // The product is 0x100000004, which wraps to 4 in 32 bits, so an unchecked multiplication
    // would hand out a tiny block.
    EXPECT_EQ(os.allocArray(nullptr, 0x40000001, 4), nullptr);

    auto* block = static_cast<int*>(os.alloc(nullptr, sizeof(int)));
    *block = 7;
    machine::Fail(machine::Call::ALLOCATION);
    // The result is not assigned to block, which must remain valid for the retry.
    EXPECT_EQ(os.realloc(nullptr, block, 64), nullptr);
    block = static_cast<int*>(os.realloc(nullptr, block, 64));
    EXPECT_EQ(block[0], 7);
    // Element 15 is the last of the 64 bytes, so the added part has to arrive zeroed.
    EXPECT_EQ(block[15], 0);
    os.free(nullptr, block);
}

}  // namespace
