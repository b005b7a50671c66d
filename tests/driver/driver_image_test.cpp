// Where the runtime placed the driver, which a profiler needs to name the DLL's procedures. The
// driver's tests run twice: with the driver linked in, and with kestrel.dll loaded in its place.
#include <gtest/gtest.h>

#include <cstdlib>

#include "machine.h"
#include "support/gl_window.h"

namespace {

TEST(DriverImage, HoldsTheCodeOfALoadedDllAndIsEmptyForALinkedDriver) {
    const test::GlWindow window;
    const auto procedure = reinterpret_cast<const uint8_t*>(wglGetProcAddress("glLockArraysEXT"));
    ASSERT_NE(procedure, nullptr);
    const auto image = machine::DriverImage();
    const char* dll = std::getenv("KESTREL_DRIVER");
    if (!dll || !*dll) {
        EXPECT_TRUE(image.empty());
        return;
    }
    ASSERT_FALSE(image.empty());
    EXPECT_GE(procedure, image.data());
    EXPECT_LT(procedure, image.data() + image.size());
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(image.data()), 2), "MZ");
}

}  // namespace
