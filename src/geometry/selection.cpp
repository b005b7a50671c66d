// Selection: the name stack, and one hit record for the primitives between two changes of it.
#include "core/protocol.h"
#include "geometry/geometry.h"

namespace kestrel {
namespace {

// Null when the word did not fit.
GLuint* Append(SelectionState& selection, GLuint word) {
    // A missing buffer counts as a full one. With a size of 4, four words are stored and the fifth
    // call sets overflow, so `used` never passes `size`.
    if (!selection.buffer || selection.used == selection.size) {
        selection.overflow = true;
        return nullptr;
    }
    return &(selection.buffer[selection.used++] = word);
}

// The first hit after a change of the name stack writes a record: name count, smallest depth,
// largest depth, then the names from the bottom up. Later hits only widen the depth range of that
// record.
void WriteSelectionHit(GLContext& ctx, float windowZ) {
    SelectionState& selection = ctx.selection;
    // This must come before openMinimum is used: when the depth words did not fit, that pointer
    // may be null or have no second word behind it.
    if (selection.overflow) return;
    const GLuint depth = UnitToUnsigned(windowZ);
    if (selection.hitPending) {
        // The two depths were appended one after the other, so the maximum is the word after the
        // minimum.
        GLuint* range = selection.openMinimum;
        range[0] = Min(range[0], depth);
        range[1] = Max(range[1], depth);
        return;
    }
    selection.hitPending = true;
    // A record counts as soon as its first word fits, even if the buffer runs out further on.
    if (Append(selection, selection.nameCount)) selection.hitCount++;
    selection.openMinimum = Append(selection, depth);
    Append(selection, depth);
    for (int i = 0; i < selection.nameCount; i++) Append(selection, selection.names[i]);
}

// Null when the name commands have nothing to do: outside selection, or after an error.
SelectionState* NameStack() {
    GLContext* ctx = ContextOutsidePrimitive();
    return ctx && ctx->renderMode == GL_SELECT ? &ctx->selection : nullptr;
}

}  // namespace

void SelectPoint(GLContext& ctx, Vertex& v) { WriteSelectionHit(ctx, v.window.z); }

void SelectLine(GLContext& ctx, Vertex& a, Vertex& b) {
    // Depth varies linearly across a line or triangle, so its extremes lie at the vertices and
    // testing those gives the whole range.
    SelectPoint(ctx, a);
    SelectPoint(ctx, b);
}

void SelectTriangle(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c) {
    SelectLine(ctx, a, b);
    SelectPoint(ctx, c);
}

void APIENTRY glSelectBuffer(GLsizei size, GLuint* buffer) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    if (size < 0) return RecordError(GL_INVALID_VALUE);
    // While selecting, openMinimum may point into the present buffer, so the buffer cannot be
    // exchanged.
    if (ctx->renderMode == GL_SELECT) return RecordError(GL_INVALID_OPERATION);
    ctx->selection.buffer = buffer;
    ctx->selection.size = size;
}

void APIENTRY glInitNames() {
    SelectionState* selection = NameStack();
    if (!selection) return;
    selection->nameCount = 0;
    // Closes the open record without touching its words; the next hit starts a new one with the
    // names as they then stand.
    selection->hitPending = false;
}

void APIENTRY glLoadName(GLuint name) {
    SelectionState* selection = NameStack();
    if (!selection) return;
    // Loading replaces the top name, so there has to be one; on an empty stack the index would be
    // -1.
    if (selection->nameCount == 0) return RecordError(GL_INVALID_OPERATION);
    selection->names[selection->nameCount - 1] = name;
    selection->hitPending = false;
}

void APIENTRY glPushName(GLuint name) {
    SelectionState* selection = NameStack();
    if (!selection) return;
    // Checked before the store, so the highest index written is MAX_NAME_STACK_DEPTH - 1.
    if (selection->nameCount == MAX_NAME_STACK_DEPTH) return RecordError(GL_STACK_OVERFLOW);
    selection->names[selection->nameCount++] = name;
    selection->hitPending = false;
}

void APIENTRY glPopName() {
    SelectionState* selection = NameStack();
    if (!selection) return;
    if (selection->nameCount == 0) return RecordError(GL_STACK_UNDERFLOW);
    selection->nameCount--;
    selection->hitPending = false;
}

}  // namespace kestrel
