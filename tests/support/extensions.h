// The extensions' entry points, callable by their own names. Each is looked up at its first call,
// which needs a current context.
#pragma once

#include <GL/gl.h>
#include <windows.h>

namespace test {

// Throws if the driver does not offer the procedure.
void* FindExtension(const char* name);

}  // namespace test

#define KESTREL_TEST_EXTENSION(Result, name, parameters, arguments, PointerType)                 \
    inline Result APIENTRY name parameters {                                                     \
        static const auto procedure = reinterpret_cast<PointerType>(test::FindExtension(#name)); \
        return procedure arguments;                                                              \
    }

#define GL_ENTRY(Result, Name, parameters, arguments, InList)
#define GL_EXTENSION(Result, Name, parameters, arguments, InList, PointerType) \
    KESTREL_TEST_EXTENSION(Result, gl##Name, parameters, arguments, PointerType)
#include <GL/entry_points.inc>

KESTREL_TEST_EXTENSION(int, wglSwapIntervalEXT, (int interval), (interval),
                       PFNWGLSWAPINTERVALEXTPROC)
KESTREL_TEST_EXTENSION(int, wglGetSwapIntervalEXT, (), (), PFNWGLGETSWAPINTERVALEXTPROC)

#undef KESTREL_TEST_EXTENSION
