// A context's display-list state.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace kestrel {

struct NameSpace;

struct ListState {
    NameSpace* listNameSpace;
    GLenum listMode;
    GLuint compilingList;  // 0 when none
    int32_t callListDepth;
};

}  // namespace kestrel
