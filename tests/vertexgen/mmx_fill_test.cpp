// MMX detection and the generated fill routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "support/gl_window.h"
#include "vertexgen/vertexgen.h"

namespace {

TEST(Mmx, TheEnvironmentOverridesTheProcessor) {
    unsetenv("__GL_FORCE_MMX");
    EXPECT_EQ(kestrel::DetectMmx(), __builtin_cpu_supports("mmx") != 0);
    // A number other than 0 turns MMX on, even a negative one, whatever the processor supports.
    for (const auto& [text, expected] : {std::pair{"0", false}, {"off", false}, {"-3", true}}) {
        setenv("__GL_FORCE_MMX", text, 1);
        EXPECT_EQ(kestrel::DetectMmx(), expected) << text;
    }
    unsetenv("__GL_FORCE_MMX");
}

TEST(Mmx, FillsExactlyTheWordsAskedForAtEitherAlignment) {
    constexpr uint32_t VALUE = 0x12345678;
    test::GlBitmap bitmap;
    // The array is aligned to 8 bytes, so word 2 starts on an 8-byte boundary and word 3 lies 4
    // bytes past one.
    for (int start : {2, 3}) {
        for (int count = 1; count <= 9; ++count) {
            alignas(8) uint32_t words[16] = {};
            std::vector<uint32_t> expected(std::size(words));
            std::fill_n(expected.begin() + start, count, VALUE);
            kestrel::MmxFillWords(*kestrel::CurrentContext(), words + start, count, VALUE);
            uint64_t pair;
            // Must come before EndMmxFill, while mm0 still holds what the fill left. Two copies of
            // VALUE there prove that MMX code ran, since a plain loop would fill the words just as
            // well.
            asm volatile("movq %%mm0, %0" : "=m"(pair));
            kestrel::EndMmxFill();
            EXPECT_TRUE(std::ranges::equal(words, expected)) << count << " from " << start;
            if (count > 2) {
                EXPECT_EQ(pair, uint64_t(VALUE) << 32 | VALUE) << "the generated code did not run";
            }
        }
    }
}

}  // namespace
