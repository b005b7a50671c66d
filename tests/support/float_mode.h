// Runs GL calls under an x87 control word of the test's choosing, as an application may keep one,
// and checks that the driver hands the word back as it found it, with no exception pending that
// the word would raise and the register stack as it was, every register as full or empty as before.
// An exception that the word unmasks and the driver raises ends the program (SIGFPE): that is how
// such a test fails.
//
//     EXPECT_TRUE(test::RunsUnder(test::TRAPPING_WORD, [] { glRasterPos4f(1, 1, 0, 0); }));
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>

namespace test {

// Words that programs run with.
inline constexpr uint16_t USUAL_WORD = 0x037F;        // 64 bits, to nearest, all masked
inline constexpr uint16_t DOUBLE_WORD = 0x027F;       // 53 bits, as most Windows runtimes start
inline constexpr uint16_t SINGLE_WORD = 0x007F;       // 24 bits, as games set for speed
inline constexpr uint16_t TOWARD_ZERO_WORD = 0x0F7F;  // for quick conversions
inline constexpr uint16_t UPWARD_WORD = 0x0B7F;
inline constexpr uint16_t DOWNWARD_WORD = 0x077F;
inline constexpr uint16_t TRAPPING_WORD = 0x1332;  // invalid, zero divide and overflow unmasked
inline constexpr uint16_t UNMASKED_WORD = 0x0340;  // every exception unmasked

inline constexpr uint16_t X87_EXCEPTION_BITS =
    0x3F;  // in the status word, and masks in the control
inline constexpr int X87_TOP_SHIFT = 11;
inline constexpr uint16_t X87_TOP_BITS = 7;

inline uint16_t StoredControlWord() {
    uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}

inline uint16_t StoredStatusWord() {
    uint16_t word;
    asm volatile("fnstsw %0" : "=m"(word) : : "memory");
    return word;
}

// Masks every exception as it stores: load a word after it.
inline uint16_t StoredTagWord() {
    struct {
        uint32_t control, status, tags, rest[4];
    } environment;
    asm volatile("fnstenv %0" : "=m"(environment) : : "memory");
    return uint16_t(environment.tags);
}

// Clears the exception flags first, so that the new word raises none of them.
inline void LoadControlWord(uint16_t word) {
    asm volatile("fnclex\n\tfldcw %0" : : "m"(word) : "memory");
}

// The word as it reads back: the processor sets a reserved bit of its own.
inline uint16_t AsLoaded(uint16_t word) {
    const uint16_t before = StoredControlWord();
    LoadControlWord(word);
    const uint16_t loaded = StoredControlWord();
    LoadControlWord(before);
    return loaded;
}

template <class Calls>
testing::AssertionResult RunsUnder(uint16_t word, Calls&& calls) {
    const uint16_t before = StoredControlWord();
    const uint16_t topBefore = StoredStatusWord() >> X87_TOP_SHIFT & X87_TOP_BITS;
    const uint16_t tagsBefore = StoredTagWord();
    const uint16_t loaded = AsLoaded(word);
    LoadControlWord(word);
    calls();
    const uint16_t after = StoredControlWord();
    const uint16_t status = StoredStatusWord();
    const uint16_t tags = StoredTagWord();
    LoadControlWord(before);

    const uint16_t pending = status & ~word & X87_EXCEPTION_BITS;
    const uint16_t top = status >> X87_TOP_SHIFT & X87_TOP_BITS;
    if (after == loaded && !pending && top == topBefore && tags == tagsBefore)
        return testing::AssertionSuccess();
    testing::Message message;
    message << std::hex << "under 0x" << word << ": the word came back as 0x" << after
            << ", pending exceptions 0x" << pending << ", register tags 0x" << tags << " (were 0x"
            << tagsBefore << ")" << std::dec << ", stack top " << top << " (was " << topBefore
            << ")";
    return testing::AssertionFailure() << message;
}

}  // namespace test
