// Whether to use MMX, and the fill routine that is generated once for the process when it is used.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "vertexgen/assembler.h"
#include "vertexgen/vertexgen.h"

namespace kestrel {
namespace {

using namespace x86;

// ---- Detection

constexpr uint32_t EFLAGS_HAS_CPUID = 0x200000;  // can be changed only on a processor that has it
constexpr uint32_t CPUID_LEAF_FEATURES = 1;
constexpr uint32_t CPUID_FEATURE_MMX = 0x800000;

enum class MmxAnswer { Unknown, No, Yes };
constinit std::atomic<MmxAnswer> mmxAnswer = MmxAnswer::Unknown;

bool HasCpuid() {
    uint32_t before, after;
    asm volatile(
        "pushfl\n pushfl\n popl %0\n movl %0, %1\n xorl %2, %1\n"
        "pushl %1\n popfl\n pushfl\n popl %1\n popfl"
        : "=&r"(before), "=&r"(after)
        : "i"(EFLAGS_HAS_CPUID));
    return (before ^ after) & EFLAGS_HAS_CPUID;
}

// ---- The routine

constexpr size_t PAGE_BYTES = 4096;
constexpr size_t FILL_CODE_BYTES = 512;

// A page to itself, so that nothing else becomes executable with it.
struct alignas(PAGE_BYTES) MmxFillCode {
    uint8_t bytes[FILL_CODE_BYTES];
};
constinit MmxFillCode mmxFillCode = {};

// Takes the value in eax, a 4-byte aligned destination in edi and a count of at least 1 in ecx.
// Changes those two, ebx and mm0.
using MmxFillRoutine = const void*;
constinit std::atomic<MmxFillRoutine> mmxFillRoutine = nullptr;
constinit std::atomic<bool> mmxFillClaimed = false;

// Returns the address after the routine.
uint8_t* BuildMmxFillRoutine(GLContext& ctx, std::span<uint8_t> buffer) {
    constexpr Register value = eax, destination = edi, count = ecx, words = ebx, pair = mm(0);
    constexpr int WORD_BYTES = 4, PAIR_BYTES = 8;
    Assembler a(*ctx.nodePool, buffer);
    const Label aligned = a.ShortLabel(), pairsDone = a.ShortLabel(), end = a.ShortLabel();

    a.test(destination, PAIR_BYTES - 1);
    a.je(aligned);
    a.mov(At(destination), value);
    a.add(destination, WORD_BYTES);
    a.dec(count);

    a.Bind(aligned);
    a.mov(words, count);
    a.shr(count, 1);
    a.je(pairsDone);
    a.movd(pair, value);
    a.punpckldq(pair, pair);

    const Label loop = a.Here();
    a.movq(At(destination), pair);
    a.add(destination, PAIR_BYTES);
    a.dec(count);
    a.jne(loop);

    a.Bind(pairsDone);
    a.test(words, 1);
    a.je(end);
    a.mov(At(destination), value);
    a.add(destination, WORD_BYTES);

    a.Bind(end);
    a.ret();
    return a.position();
}

// Null while another thread is generating it, and if the system will not let it run.
MmxFillRoutine FillRoutine(GLContext& ctx) {
    if (const MmxFillRoutine routine = mmxFillRoutine) return routine;
    if (mmxFillClaimed.exchange(true)) return nullptr;
    DWORD oldProtection;
    if (!VirtualProtect(&mmxFillCode, sizeof mmxFillCode, PAGE_EXECUTE_READWRITE, &oldProtection))
        return nullptr;
    BuildMmxFillRoutine(ctx, mmxFillCode.bytes);
    return mmxFillRoutine = mmxFillCode.bytes;
}

}  // namespace

bool DetectMmx() {
    if (const char* forced = std::getenv("__GL_FORCE_MMX")) return std::atoi(forced) != 0;
    if (!HasCpuid()) return false;
    uint32_t leaf = CPUID_LEAF_FEATURES, features;
    asm volatile("cpuid" : "+a"(leaf), "=d"(features) : : "ebx", "ecx");
    return features & CPUID_FEATURE_MMX;
}

// Threads that ask at once all find the same answer.
bool IsMmxAvailable() {
    if (mmxAnswer == MmxAnswer::Unknown) mmxAnswer = DetectMmx() ? MmxAnswer::Yes : MmxAnswer::No;
    return mmxAnswer == MmxAnswer::Yes;
}

void MmxFillWords(GLContext& ctx, uint32_t* destination, uint32_t count, uint32_t value) {
    if (const MmxFillRoutine routine = FillRoutine(ctx))
        asm volatile("call *%2"
                     : "+D"(destination), "+c"(count)
                     : "r"(routine), "a"(value)
                     : "ebx", "cc", "memory");
    else
        std::fill_n(destination, count, value);
}

void EndMmxFill() { asm volatile("emms"); }

}  // namespace kestrel
