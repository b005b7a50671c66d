// The runtime's only way to the GL driver: the procedures that the driver exports.
#pragma once

#include <windows.h>

namespace machine {

struct DispatchTable;
using SetProcTableProc = void(APIENTRY*)(const DispatchTable* source);

// X(Result, Name, parameters) for each export that the runtime calls.
#define DRIVER_EXPORTS(X)                                                 \
    X(BOOL, DllMain, (HINSTANCE instance, DWORD reason, LPVOID reserved)) \
    X(BOOL, DrvValidateVersion, (ULONG version))                          \
    X(ULONG, DrvCreateContext, (HDC dc))                                  \
    X(BOOL, DrvDeleteContext, (ULONG id))                                 \
    X(const machine::DispatchTable*, DrvSetContext,                       \
      (HDC dc, ULONG id, machine::SetProcTableProc setProcTable))         \
    X(BOOL, DrvReleaseContext, (ULONG id))                                \
    X(BOOL, DrvShareLists, (ULONG source, ULONG adopter))                 \
    X(BOOL, DrvCopyContext, (ULONG source, ULONG destination, UINT mask)) \
    X(PROC, DrvGetProcAddress, (LPCSTR name))

struct DriverExports {
    HINSTANCE instance = nullptr;
#define DECLARE_SLOT(Result, Name, parameters) Result(APIENTRY* Name) parameters = nullptr;
    DRIVER_EXPORTS(DECLARE_SLOT)
#undef DECLARE_SLOT
    // Readies the calling thread for the driver's code.
    void (*enterThread)() = [] {};
};

// Where the driver comes from. Called once.
DriverExports FindDriverExports();

// Attaches the driver to the process at the first call. Null if it refuses; the next call asks
// again.
const DriverExports* Driver();

}  // namespace machine
