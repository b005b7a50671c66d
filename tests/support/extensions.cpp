// Looks up the extensions' entry points.
#include "support/extensions.h"

#include <stdexcept>
#include <string>

namespace test {

void* FindExtension(const char* name) {
    const PROC procedure = wglGetProcAddress(name);
    if (!procedure) throw std::runtime_error(std::string("wglGetProcAddress has no ") + name);
    return reinterpret_cast<void*>(procedure);
}

}  // namespace test
