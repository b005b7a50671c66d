/*
 * Errors wait in one slot of the thread's context; glGetError between glBegin and glEnd returns
 * GL_NO_ERROR and leaves one pending.
 */
#include "core/protocol.h"

namespace kestrel {

void RecordError(GLenum code) {
    GLContext* ctx = CurrentContext();
    if (ctx->error == GL_NO_ERROR) ctx->error = code;
}

GLenum APIENTRY glGetError() {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return GL_NO_ERROR;
    const GLenum code = ctx->error;
    ctx->error = GL_NO_ERROR;
    return code;
}

}  // namespace kestrel
