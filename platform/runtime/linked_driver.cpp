// The driver that is linked into the program.
#include "runtime/driver.h"

#define DECLARE_EXPORT(Result, Name, parameters) extern "C" Result APIENTRY Name parameters;
DRIVER_EXPORTS(DECLARE_EXPORT)

namespace machine {

DriverExports FindDriverExports() {
#define NAME_EXPORT(Result, Name, parameters) Name,
    return {GetModuleHandleA(nullptr), DRIVER_EXPORTS(NAME_EXPORT)};
}

}  // namespace machine
