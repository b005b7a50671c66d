// Finds the driver: the DLL that KESTREL_DRIVER names, or else the one linked into the program.
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "common/machine_state.h"
#include "runtime/dll_image.h"
#include "runtime/driver.h"
#include "runtime/system_imports.h"
#include "runtime/thread_block.h"

#define DECLARE_EXPORT(Result, Name, parameters) extern "C" Result APIENTRY Name parameters;
DRIVER_EXPORTS(DECLARE_EXPORT)

namespace machine {
namespace {

std::atomic<const DllImage*> loadedImage;

DriverExports LoadDriver(const char* path) try {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw BadImage("the file cannot be read");
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
    const DllImage& image = *new DllImage(bytes, FindSystemImport);  // never unloaded
    loadedImage = &image;

    DriverExports driver{.instance = static_cast<HINSTANCE>(image.Base())};
    driver.enterThread = EnsureThreadBlock;
#define FIND_EXPORT(Result, Name, parameters) \
    driver.Name = reinterpret_cast<decltype(driver.Name)>(image.Export(#Name));
    DRIVER_EXPORTS(FIND_EXPORT)
    // The system calls the image's entry point, where the compiler's start-up code wraps DllMain.
    driver.DllMain = reinterpret_cast<decltype(driver.DllMain)>(image.EntryPoint());
    return driver;
} catch (const BadImage& error) {
    Stop("cannot load %s: %s", path, error.what());
}

}  // namespace

std::span<const uint8_t> DriverImage() {
    const DllImage* image = loadedImage;
    return image ? image->Bytes() : std::span<const uint8_t>();
}

DriverExports FindDriverExports() {
    const char* path = std::getenv("KESTREL_DRIVER");
    if (path && *path) return LoadDriver(path);
#define NAME_EXPORT(Result, Name, parameters) Name,
    return {GetModuleHandleA(nullptr), DRIVER_EXPORTS(NAME_EXPORT)};
}

}  // namespace machine
