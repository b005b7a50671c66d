// The machine as the GL driver uses it, for tests that do without the driver.
#pragma once

#include <ddraw.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "machine.h"

namespace test {

// Gives the tests direct access to the display driver's escapes and to DirectDraw. SendEscape
// packs a request and returns the answer with its reply words. DirectDrawTest opens DirectDraw for
// each test, and its Create overloads record the surfaces so that the destructor can release them
// before the interface itself. Touch and Fill work on a surface from either source and need no
// fixture state.
inline constexpr DWORD DRAWABLE_CAPS = DDSCAPS_VIDEOMEMORY | DDSCAPS_OVERLAY;
inline constexpr DWORD TEXTURE_CAPS = DDSCAPS_VIDEOMEMORY | DDSCAPS_OFFSCREENPLAIN;

struct Reply {
    int answer;
    std::array<uint32_t, 8> words;
};

// `arguments` must fill the request to its full size.
inline Reply SendEscape(machine::Escape subCode, std::vector<uint32_t> arguments = {},
                        int outputWords = 0) {
    // A request begins with four words, the sub-code and three zeros, so two arguments make six
    // words or 24 bytes.
    arguments.insert(arguments.begin(), {uint32_t(subCode), 0, 0, 0});
    // Zeroed, so reply words that the driver does not write read as 0. There is room for eight,
    // which is the most `outputWords` may ask for.
    Reply reply{};
    const HDC screen = GetDC(nullptr);
    reply.answer = ExtEscape(screen, machine::KESTREL_ESCAPE, arguments.size() * sizeof(uint32_t),
                             reinterpret_cast<LPCSTR>(arguments.data()),
                             outputWords * sizeof(uint32_t), reinterpret_cast<LPSTR>(&reply.words));
    ReleaseDC(nullptr, screen);
    return reply;
}

template <class Record>
Record Sized() {
    Record record{};
    record.dwSize = sizeof record;
    return record;
}

// Releases at the end the surfaces that the test made and did not release through it.
class DirectDrawTest : public testing::Test {
protected:
    DirectDrawTest() {
        DirectDrawCreate(nullptr, &directDraw, nullptr);
        directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    }

    ~DirectDrawTest() override {
        for (IDirectDrawSurface* surface : surfaces_) surface->Release();
        directDraw->Release();
    }

    // Takes a copy of the description and returns null on failure, with the reason left in
    // `result`. Only surfaces that were made enter the list.
    IDirectDrawSurface* Create(DDSURFACEDESC description) {
        IDirectDrawSurface* surface = nullptr;
        result = directDraw->CreateSurface(&description, &surface, nullptr);
        if (surface) surfaces_.push_back(surface);
        return surface;
    }

    // Takes the surface off the list first, so that the destructor does not release it again.
    void Release(IDirectDrawSurface* surface) {
        std::erase(surfaces_, surface);
        surface->Release();
    }

    IDirectDrawSurface* Create(DWORD caps, DWORD width = 0, DWORD height = 0) {
        auto description = Sized<DDSURFACEDESC>();
        // A width of 0 leaves both dimensions out of the request, as a primary surface needs,
        // since its size is that of the display.
        description.dwFlags = DDSD_CAPS | (width ? DDSD_WIDTH | DDSD_HEIGHT : 0);
        description.dwWidth = width;
        description.dwHeight = height;
        description.ddsCaps.dwCaps = caps;
        return Create(description);
    }

    // Locks and unlocks, which tells the address.
    static DDSURFACEDESC Touch(IDirectDrawSurface* surface) {
        auto description = Sized<DDSURFACEDESC>();
        // A failed lock is reported but does not end the test, so the returned description may
        // then lack an address.
        EXPECT_EQ(surface->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), DD_OK);
        surface->Unlock(nullptr);
        return description;
    }

    // The value is written as a raw pixel, so its meaning depends on the surface's format.
    static HRESULT Fill(IDirectDrawSurface* surface, RECT rect, DWORD value) {
        auto effects = Sized<DDBLTFX>();
        effects.dwFillColor = value;
        return surface->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL, &effects);
    }

    IDirectDraw* directDraw;
    HRESULT result = DD_OK;

private:
    std::vector<IDirectDrawSurface*> surfaces_;
};

}  // namespace test
