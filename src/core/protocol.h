// What every command shares: finding the context, errors, the state-change protocol and memory.
#pragma once

#include "core/context.h"

namespace kestrel {

// The first error stays pending until glGetError takes it.
void RecordError(GLenum code);

// The calling thread's context; null, with GL_INVALID_OPERATION, between glBegin and glEnd.
inline GLContext* ContextOutsidePrimitive() {
    GLContext* ctx = CurrentContext();
    if (ctx->beginMode != BEGIN_INSIDE) [[likely]]
        return ctx;
    RecordError(GL_INVALID_OPERATION);
    return nullptr;
}

// The same for a command that changes state: queued chip commands go out under the old state.
inline GLContext* BeginStateChange() {
    GLContext* ctx = ContextOutsidePrimitive();
    if (ctx) ctx->flushCommands(*ctx);
    return ctx;
}

// The window system can also change things in the middle of a primitive. The begin mode then stays,
// and the next batch or command finds the dirty groups.
inline void MarkDirty(GLContext& ctx, uint32_t groups, uint32_t chipGroups = 0) {
    ctx.dirtyGroups |= groups;
    ctx.shadow.dirty |= chipGroups;
    if (ctx.beginMode != BEGIN_INSIDE) ctx.beginMode = BEGIN_NEEDS_VALIDATION;
}

inline void Validate(GLContext& ctx) {
    ctx.validateState(ctx);
    if (ctx.beginMode != BEGIN_INSIDE) ctx.beginMode = BEGIN_OUTSIDE;
}

// The same as ContextOutsidePrimitive for a command that draws: the procedures are valid
// afterwards.
inline GLContext* BeginDrawing() {
    GLContext* ctx = ContextOutsidePrimitive();
    if (ctx && ctx->beginMode == BEGIN_NEEDS_VALIDATION) Validate(*ctx);
    return ctx;
}

inline void LeavePrimitive(GLContext& ctx) {
    ctx.beginMode = ctx.dirtyGroups ? BEGIN_NEEDS_VALIDATION : BEGIN_OUTSIDE;
}

// Zero-filled; null when there is no memory, when the size overflows, or for a count of 0.
template <class T>
T* Allocate(GLContext& ctx, size_t count = 1) {
    return static_cast<T*>(ctx.os.allocArray(&ctx, count, sizeof(T)));
}

template <class T>
void Free(GLContext& ctx, T*& block) {
    ctx.os.free(&ctx, block);
    block = nullptr;
}

// A block that lives as long as its scope.
template <class T>
class ScopedBlock {
public:
    ScopedBlock(GLContext& ctx, size_t count) : ctx(ctx), block(Allocate<T>(ctx, count)) {}
    ScopedBlock(const ScopedBlock&) = delete;
    ~ScopedBlock() { Free(ctx, block); }

    T* get() const { return block; }
    explicit operator bool() const { return block; }

private:
    GLContext& ctx;
    T* block;
};

// Gives a variable another value until the end of the scope.
template <class T>
class ScopedValue {
public:
    explicit ScopedValue(T& variable) : variable(variable), saved(variable) {}
    template <class Value>
    ScopedValue(T& variable, const Value& value) : ScopedValue(variable) {
        variable = value;
    }
    ScopedValue(const ScopedValue&) = delete;
    ~ScopedValue() { variable = saved; }

private:
    T& variable;
    T saved;
};

// Call-through stubs, JumpBegin and so on: the command as the calling thread's live table has it.
#define GL_ENTRY(Result, Name, parameters, arguments, InList) \
    inline Result APIENTRY Jump##Name parameters {            \
        return CurrentContext()->liveTable.Name arguments;    \
    }
#include <GL/entry_points.inc>

}  // namespace kestrel
