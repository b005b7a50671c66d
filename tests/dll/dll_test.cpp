// kestrel.dll itself: what it exports and imports, and that it draws what the host build draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "runtime/dll_image.h"
#include "runtime/system_imports.h"
#include "support/image.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadDll(const char* path = KESTREL_DLL) {
    // A file that cannot be opened gives no bytes here, and no error.
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

// The image is a temporary, built only to see whether the constructor throws. Exceptions other
// than BadImage pass through to the test.
std::string RefusalOf(const Bytes& file) try {
    machine::DllImage(file, machine::FindSystemImport);
    return "accepted";
} catch (const machine::BadImage& error) {
    return error.what();
}

TEST(Dll, ExportsThePlainNamesAndImportsOnlyFromTheSystem) {
    std::set<std::string> libraries;
    // The resolver notes each library asked for before passing the request on, so the set holds
    // what loading the image really imports.
    const machine::DllImage image(ReadDll(), [&](std::string_view library, std::string_view name) {
        libraries.emplace(library);
        return machine::FindSystemImport(library, name);
    });
    EXPECT_EQ(libraries, (std::set<std::string>{"ADVAPI32.dll", "ddraw.dll", "GDI32.dll",
                                                "KERNEL32.dll", "msvcrt.dll", "USER32.dll"}));
    for (const char* name :
         {"DllMain", "DrvCopyContext", "DrvCreateContext", "DrvCreateLayerContext",
          "DrvDeleteContext", "DrvDescribeLayerPlane", "DrvGetLayerPaletteEntries",
          "DrvGetProcAddress", "DrvRealizeLayerPalette", "DrvReleaseContext", "DrvSetContext",
          "DrvSetLayerPaletteEntries", "DrvShareLists", "DrvValidateVersion"})
        EXPECT_NO_THROW(image.Export(name)) << name;
    // Shows that Export throws for a missing name, without which the checks above would prove
    // nothing.
    EXPECT_THROW(image.Export("DrvSwapBuffers"), machine::BadImage);
}

// The profiler names the DLL's procedures through the symbols of its unstripped twin, which keeps
// some debugging sections after the others as well.
TEST(Dll, TheUnstrippedTwinLaysOutItsCodeAlike) {
    const machine::DllImage dll(ReadDll(), machine::FindSystemImport);
    const machine::DllImage twin(ReadDll(KESTREL_UNSTRIPPED_DLL), machine::FindSystemImport);
    // The two images lie at different addresses, so procedures are compared by their distance from
    // the start of their own image.
    const auto offset = [](const machine::DllImage& image, const void* address) {
        return static_cast<const uint8_t*>(address) - image.Bytes().data();
    };
    EXPECT_EQ(offset(dll, dll.EntryPoint()), offset(twin, twin.EntryPoint()));
    for (const char* name : {"DrvCopyContext", "DrvCreateContext", "DrvGetProcAddress",
                             "DrvSetContext", "DrvSetLayerPaletteEntries", "DrvValidateVersion"})
        EXPECT_EQ(offset(dll, dll.Export(name)), offset(twin, twin.Export(name))) << name;
}

TEST(Dll, ABadImageOrAnUnknownImportIsRefusedByName) {
    const Bytes dll = ReadDll();
    // Overwrites the first occurrence in a copy and keeps the file's length, so nothing after it
    // moves. The new text may be longer than the old and then covers the bytes that follow; the
    // old text must occur in the file.
    const auto replaced = [&](std::string_view old, std::string_view text) {
        Bytes file = dll;
        std::ranges::copy(text, std::search(file.begin(), file.end(), old.begin(), old.end()));
        return file;
    };
    using namespace std::literals;
    // The unchanged file must pass first, so that each refusal below comes from its alteration.
    ASSERT_EQ(RefusalOf(dll), "accepted");
    EXPECT_EQ(RefusalOf(replaced("MZ", "ZM")), "it is not a Windows image");
    // The sv literals keep the zero bytes, at which a plain string would end. The two added bytes
    // replace the machine field after the signature with 0x8664, little-endian, which stands for
    // x86-64.
    EXPECT_EQ(RefusalOf(replaced("PE\0\0"sv, "PE\0\0\x64\x86"sv)), "it is not for the 32-bit x86");
    EXPECT_EQ(RefusalOf(Bytes(dll.begin(), dll.begin() + dll.size() / 2)),
              "it is cut short, or points outside itself");
    EXPECT_EQ(RefusalOf(replaced("ExtEscape", "ExtEscapa")),
              "unknown import ExtEscapa from GDI32.dll");
}

constexpr int WIDTH = 160, HEIGHT = 120;

test::Image RunExample(const std::string& name, const std::string& driver) {
    // The process id keeps test processes that run at the same time from sharing a picture.
    const std::string picture = testing::TempDir() + name + "-" + std::to_string(getpid()) + ".png";
    const std::string command = "KESTREL_DRIVER='" + driver +
                                "' " EMULATOR " '" EXAMPLES_FOLDER "/" + name + "' '" + picture +
                                "' " + std::to_string(WIDTH) + " " + std::to_string(HEIGHT);
    test::Image image(WIDTH, HEIGHT);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    int width, height, channels;
    // The 4 asks for RGBA whatever the file holds, to match the layout of Rgba.
    if (uint8_t* pixels = stbi_load(picture.c_str(), &width, &height, &channels, 4)) {
        std::copy_n(reinterpret_cast<const test::Rgba*>(pixels), WIDTH * HEIGHT, image.Data());
        stbi_image_free(pixels);
    }
    std::remove(picture.c_str());
    return image;
}

class Example : public testing::TestWithParam<const char*> {};

// The x87 rounds differently. That moves a colour by a step, and now and then a pixel across an
// edge.
TEST_P(Example, LooksTheSameThroughTheDll) {
    // A step of a 5-bit channel is 255 / 31, about 8.2, so 9 covers it after rounding.
    constexpr int ONE_STEP_OF_5_BITS = 9, PIXELS = WIDTH * HEIGHT;
    const test::Image host = RunExample(GetParam(), ""), dll = RunExample(GetParam(), KESTREL_DLL);
    // Two blank pictures would agree with each other. The corner pixel stands for the background,
    // and fewer than 17280 of the 19200 pixels may have its colour.
    EXPECT_LT(host.Count(host.At(0, 0)), PIXELS * 9 / 10) << "the picture is all background";
    // At most 96 pixels may differ by more than 1, and at most 19 by more than a 5-bit step.
    EXPECT_LE(CountDifferences(host, dll, 1), PIXELS / 200);
    EXPECT_LE(CountDifferences(host, dll, ONE_STEP_OF_5_BITS), PIXELS / 1000);
}

// Each case is named after its example, so those names must be ones GoogleTest accepts: letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dll, Example, testing::Values(EXAMPLE_NAMES),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
