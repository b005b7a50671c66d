#include "runtime/system_imports.h"

#include <ddraw.h>
#include <strings.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>

#include "common/machine_state.h"

namespace machine {
namespace {

// The C library expects a stack aligned to 16 bytes, which any procedure compiled here provides.
template <auto Procedure>
struct Realigned;

// Takes the signature from the procedure itself, so Call has the same parameters and result and
// can replace it in the table. Only noexcept procedures with a fixed list of parameters match; for
// others the template is left undefined and compilation fails.
template <class Result, class... Args, Result (*Procedure)(Args...) noexcept>
struct Realigned<Procedure> {
    [[gnu::force_align_arg_pointer]] static Result Call(Args... args) { return Procedure(args...); }
};

// For the compiler's start-up code. Its locks all map to one, as it holds them only briefly.

struct StartupLock : std::recursive_mutex {};

void WINAPI KeepNothing(void*) {}
// The section's address is ignored. As the one mutex is recursive, a thread inside one section can
// enter another, or call LockLibrary, without blocking itself.
void WINAPI EnterSection(void*) { The<StartupLock>().lock(); }
void WINAPI LeaveSection(void*) { The<StartupLock>().unlock(); }
void LockLibrary(int) { The<StartupLock>().lock(); }
void UnlockLibrary(int) { The<StartupLock>().unlock(); }
void SetMathErrorHandler(void*) {}
// Gives the address, not the value, so the DLL reads and sets the calling thread's own errno.
int* ErrorNumber() { return &errno; }

// Runs the table in order, from first up to but not including end, and skips null entries.
void RunInitialisers(void (**first)(), void (**end)()) {
    for (; first != end; ++first)
        if (*first) (*first)();
}

// What the start-up code imports for failures, or for features that the driver does not use.
void Unexpected() { Stop("the DLL called a procedure that only its failing start-up code should"); }
char standardStreams[3 * 32];

struct Import {
    const char* name;
    const void* address;

    // Accepts procedures and data alike, so that an array such as standardStreams can be imported
    // too.
    template <class T>
    Import(const char* name, T* address)
        : name(name), address(reinterpret_cast<const void*>(address)) {}
};

#define SYSTEM(name) Import(#name, name)
#define LIBRARY(name) Import(#name, Realigned<::name>::Call)
// Uses the name only as text, so the procedure need not be declared anywhere.
#define UNEXPECTED(name) Import(#name, Unexpected)

const std::map<std::string, std::vector<Import>>& Libraries() {
    // clang-format off
    static const std::map<std::string, std::vector<Import>> libraries = {
        {"advapi32.dll", {SYSTEM(RegCloseKey), SYSTEM(RegOpenKeyExA), SYSTEM(RegQueryValueExA)}},
        {"ddraw.dll", {SYSTEM(DirectDrawCreate)}},
        {"gdi32.dll", {
            SYSTEM(CreateCompatibleDC), SYSTEM(CreateDIBSection), SYSTEM(DeleteDC),
            SYSTEM(DeleteObject), SYSTEM(DescribePixelFormat), SYSTEM(ExtCreateRegion),
            SYSTEM(ExtEscape), SYSTEM(FillRgn), SYSTEM(GdiFlush), SYSTEM(GetCurrentObject),
            SYSTEM(GetObjectA), SYSTEM(GetObjectType), SYSTEM(GetPixelFormat),
            SYSTEM(GetStockObject), SYSTEM(SelectObject)}},
        {"kernel32.dll", {
            SYSTEM(CloseHandle), SYSTEM(CreateMutexA), SYSTEM(FlushInstructionCache),
            SYSTEM(GetCurrentProcess), SYSTEM(GetCurrentProcessId), SYSTEM(GetCurrentThreadId),
            SYSTEM(GetLastError), SYSTEM(GetModuleHandleA), SYSTEM(GlobalAlloc), SYSTEM(GlobalFree),
            SYSTEM(GlobalSize), SYSTEM(ReleaseMutex), SYSTEM(SetLastError), SYSTEM(Sleep),
            SYSTEM(VirtualAlloc), SYSTEM(VirtualFree), SYSTEM(VirtualProtect),
            SYSTEM(WaitForSingleObject),
            SYSTEM(lstrcmpA), SYSTEM(lstrcmpiA),
            {"InitializeCriticalSection", KeepNothing}, {"DeleteCriticalSection", KeepNothing},
            {"EnterCriticalSection", EnterSection}, {"LeaveCriticalSection", LeaveSection},
            UNEXPECTED(FreeLibrary), UNEXPECTED(GetProcAddress), UNEXPECTED(LoadLibraryA),
            UNEXPECTED(TlsGetValue), UNEXPECTED(VirtualQuery)}},
        {"msvcrt.dll", {
            LIBRARY(abort), LIBRARY(atoi), LIBRARY(calloc), LIBRARY(free), LIBRARY(getenv),
            LIBRARY(memcmp), LIBRARY(memcpy), LIBRARY(memmove), LIBRARY(memset), LIBRARY(rand),
            LIBRARY(realloc), LIBRARY(strcmp), LIBRARY(strlen), LIBRARY(strncmp),
            {"__setusermatherr", SetMathErrorHandler}, {"_errno", ErrorNumber},
            {"_initterm", RunInitialisers}, {"_iob", standardStreams}, {"_lock", LockLibrary},
            {"_unlock", UnlockLibrary},
            UNEXPECTED(_amsg_exit), UNEXPECTED(fwrite), UNEXPECTED(vfprintf)}},
        {"user32.dll", {
            SYSTEM(CallWindowProcA), SYSTEM(ClientToScreen), SYSTEM(CloseDesktop),
            SYSTEM(DefWindowProcA), SYSTEM(FillRect), SYSTEM(GetClassNameA), SYSTEM(GetClientRect),
            SYSTEM(GetDC), SYSTEM(GetForegroundWindow), SYSTEM(GetWindowLongA), SYSTEM(IsWindow),
            SYSTEM(OpenDesktopA), SYSTEM(ReleaseDC), SYSTEM(SetWindowLongA), SYSTEM(WindowFromDC)}},
    };
    // clang-format on
    return libraries;
}

}  // namespace

const void* FindSystemImport(std::string_view library, std::string_view name) {
    for (const auto& [known, imports] : Libraries()) {
        // Library names match without regard to case, procedure names exactly: "KERNEL32.DLL"
        // finds kernel32.dll, but "sleep" does not find Sleep. The copy supplies the final zero
        // that strcasecmp needs and a string_view may lack.
        if (strcasecmp(known.c_str(), std::string(library).c_str())) continue;
        for (const Import& import : imports)
            if (import.name == name) return import.address;
    }
    // BindImports turns this null into a BadImage that names the import.
    return nullptr;
}

}  // namespace machine
