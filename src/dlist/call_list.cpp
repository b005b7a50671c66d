// Calling lists, directly and from other lists, within the limit on nesting.
#include "core/protocol.h"
#include "dlist/display_list.h"

namespace kestrel {
namespace {

// Unwinding from this depth never falls below the limit, so that every further call is skipped
// until the outermost returns.
constexpr int NESTING_EXCEEDED = 2 * MAX_LIST_NESTING;
constexpr int NAME_BATCH = 256;

using CallListOp = OpLayout<GLuint>;
using CallListsOp = OpLayout<GLsizei, GLenum>;

// One level of nesting, unless the limit is reached.
class CallLevel {
public:
    explicit CallLevel(GLContext& ctx)
        : depth(ctx.callListDepth), outermost(depth == 0), entered(depth < MAX_LIST_NESTING) {
        depth = entered ? depth + 1 : NESTING_EXCEEDED;
    }
    CallLevel(const CallLevel&) = delete;
    ~CallLevel() { depth = outermost ? 0 : depth - entered; }

    explicit operator bool() const { return entered; }

private:
    int32_t& depth;
    bool outermost;
    bool entered;
};

// 0 for a type that glCallLists does not take.
size_t NameSize(GLenum type) {
    static constexpr uint8_t FROM_BYTE_ON[] = {1, 1, 2, 2, 4, 4, 4, 2, 3, 4};
    return type - GL_BYTE < std::size(FROM_BYTE_ON) ? FROM_BYTE_ON[type - GL_BYTE] : 0;
}

// Never waits for the claim: two threads may be in lists that call each other.
void RunList(GLContext& ctx, NamedObject& object) {
    auto& list = static_cast<DisplayList&>(object);
    if (list.claimed.exchange(true, std::memory_order_acquire)) return RunPlainStream(list);
    list.execute(ctx, list);
    list.claimed.store(false, std::memory_order_release);
}

void CallList(GLuint name) {
    GLContext& ctx = *CurrentContext();
    const CallLevel level(ctx);
    NamedObject* list = level ? LookupNamedObject(*ctx.listNameSpace, name) : nullptr;
    if (!list) return;
    RunList(ctx, *list);
    ReleaseNamedObject(ctx, *ctx.listNameSpace, *list);
}

// The whole array is one level of nesting, and has one base whatever its lists set.
void ExecuteListBatch(GLsizei count, GLenum type, const uint8_t* names) {
    GLContext& ctx = *CurrentContext();
    const CallLevel level(ctx);
    if (!level) return;
    const GLuint base = ctx.state.list.listBase;
    NamedObject* lists[NAME_BATCH];
    while (count > 0) {
        const int batch = Min(count, NAME_BATCH);
        TranslateCallListsNames(*ctx.listNameSpace, batch, type, base, names, lists);
        for (int i = 0; i < batch; i++) RunList(ctx, *lists[i]);
        ReleaseNamedObjects(ctx, *ctx.listNameSpace, batch, lists);
        names += batch * NameSize(type);
        count -= batch;
    }
}

}  // namespace

void APIENTRY glCallList(GLuint list) {
    if (list == 0) return RecordError(GL_INVALID_VALUE);
    CallList(list);
}

void APIENTRY CompileCallList(GLuint list) {
    GLContext& ctx = *CurrentContext();
    if (list == 0) return RecordInvalidEnumOp(ctx);
    CallListOp::Record(ctx, ListOpcode::CallList, list);
}

const uint8_t* ExecuteCallList(const uint8_t* data) { return CallListOp::Execute(data, CallList); }

void APIENTRY glCallLists(GLsizei n, GLenum type, const GLvoid* lists) {
    if (n < 0) return RecordError(GL_INVALID_VALUE);
    if (!NameSize(type)) return RecordError(GL_INVALID_ENUM);
    ExecuteListBatch(n, type, static_cast<const uint8_t*>(lists));
}

void APIENTRY CompileCallLists(GLsizei n, GLenum type, const GLvoid* lists) {
    GLContext& ctx = *CurrentContext();
    if (n < 0) return RecordInvalidValueOp(ctx);
    if (n > 0 && !NameSize(type)) return RecordInvalidEnumOp(ctx);
    CallListsOp::RecordValues(ctx, ListOpcode::CallLists, static_cast<const uint8_t*>(lists),
                              uint64_t(n) * NameSize(type), n, type);
}

const uint8_t* ExecuteCallLists(const uint8_t* data) {
    return CallListsOp::ExecuteWithPayload(data, [](GLsizei n, GLenum type, const uint8_t* names) {
        ExecuteListBatch(n, type, names);
        return n * NameSize(type);
    });
}

void APIENTRY glListBase(GLuint base) {
    if (GLContext* ctx = ContextOutsidePrimitive()) ctx->state.list.listBase = base;
}

}  // namespace kestrel
