// The dispatchers, and the table of a thread that has no context.
#include "runtime/dispatch.h"

namespace machine {
namespace {

template <class Result, class... Parameters>
Result APIENTRY Ignore(Parameters...) {
    return Result();
}

constexpr DispatchTable NO_CONTEXT_TABLE = {
    DISPATCH_ENTRIES,
#define GL_ENTRY(Result, Name, parameters, arguments, InList) Ignore,
#define GL_EXTENSION(Result, Name, parameters, arguments, InList, PointerType)
#include <GL/entry_points.inc>
};

}  // namespace

[[gnu::used]] constinit thread_local const DispatchTable* threadTable asm("machine_thread_table") =
    &NO_CONTEXT_TABLE;

void DispatchThrough(const DispatchTable* table) {
    threadTable = table ? table : &NO_CONTEXT_TABLE;
}

// In assembly, so that a call costs two instructions in every build and the driver finds the
// caller's stack as it was.
// clang-format off
asm(".pushsection .text\n"
    ".set .Lentry, 0\n"
#define GL_ENTRY(Result, Name, parameters, arguments, InList) \
    ".set .Lentry, .Lentry + 4\n"                             \
    ".globl gl" #Name "\n"                                    \
    ".type gl" #Name ", @function\n"                          \
    "gl" #Name ":\n"                                          \
    "    movl %gs:machine_thread_table@ntpoff, %eax\n"        \
    "    jmp *.Lentry(%eax)\n"                                \
    ".size gl" #Name ", . - gl" #Name "\n"
#define GL_EXTENSION(Result, Name, parameters, arguments, InList, PointerType)
#include <GL/entry_points.inc>
    ".popsection\n");
// clang-format on

}  // namespace machine
