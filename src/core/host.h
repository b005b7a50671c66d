// All that differs between the DLL and the host build: where a thread keeps its context, and how
// the calling convention of generated code is spelled.
#pragma once

#define KESTREL_FASTCALL __attribute__((fastcall))

namespace kestrel {

struct GLContext;

#ifdef _WIN32

inline constexpr unsigned TEB_GL_CONTEXT = 0xBF0;

inline GLContext* CurrentContext() {
    GLContext* ctx;
    asm volatile("movl %%fs:%c1, %0" : "=r"(ctx) : "i"(TEB_GL_CONTEXT));
    return ctx;
}

inline void SetThreadContext(GLContext* ctx) {
    asm volatile("movl %0, %%fs:%c1" : : "r"(ctx), "i"(TEB_GL_CONTEXT) : "memory");
}

#else

inline constinit thread_local GLContext* threadContext = nullptr;

inline GLContext* CurrentContext() { return threadContext; }
inline void SetThreadContext(GLContext* ctx) { threadContext = ctx; }

#endif

}  // namespace kestrel
