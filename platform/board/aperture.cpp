// Maps video memory and the linear windows.
#include "board/aperture.h"

#include <sanitizer/asan_interface.h>
#include <signal.h>
#include <sys/mman.h>

#include <thread>

#include "board/video_memory.h"
#include "common/machine_state.h"

namespace machine {
namespace {

// A surface-table entry.
constexpr unsigned ENTRY_OFFSET_UNIT = 32;
constexpr uint32_t ENTRY_OFFSET = 0xFFFFF;
constexpr unsigned ENTRY_PITCH_SHIFT = 20;
constexpr uint32_t ENTRY_PITCH = MAX_PITCH_IN_TILES << ENTRY_PITCH_SHIFT;
constexpr uint32_t ENTRY_32_BIT = 1u << 30;
constexpr uint32_t ENTRY_ENABLED = 1u << 31;

constexpr LinearWindow SWITCHED_WINDOWS[] = {COLOR_WINDOW, DEPTH_WINDOW};
constexpr int UNBACKED = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;

void OnFault(int signal, siginfo_t* fault, void* context);

uint8_t* Map(void* address, size_t bytes, int protection, int flags, int file = -1) {
    void* mapping = mmap(address, bytes, protection, flags | (address ? MAP_FIXED : 0), file, 0);
    if (mapping == MAP_FAILED) Stop("cannot map %zu bytes of the board", bytes);
    return static_cast<uint8_t*>(mapping);
}

struct Aperture {
    struct Window {
        const Storage* shown = nullptr;  // null while closed
        std::thread::id user;
    };

    Aperture() {
        base = Map(nullptr, VIDEO_MEMORY_BYTES + LINEAR_WINDOWS * LINEAR_WINDOW_BYTES, PROT_NONE,
                   UNBACKED);
        Map(base, VIDEO_MEMORY_BYTES + LINEAR_WINDOW_BYTES, PROT_READ | PROT_WRITE, UNBACKED);
        ASAN_POISON_MEMORY_REGION(base, VIDEO_MEMORY_BYTES);

        struct sigaction action {};
        action.sa_sigaction = OnFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigaction(SIGSEGV, &action, &previousAction);
    }

    uint8_t* base;
    Window windows[LINEAR_WINDOWS];
    struct sigaction previousAction;
};

uint32_t TableEntry(const Storage& storage) {
    return ENTRY_ENABLED | (storage.rows.bytesPerPixel == 4 ? ENTRY_32_BIT : 0) |
           (storage.videoPitch / TILE_ROW_BYTES << ENTRY_PITCH_SHIFT & ENTRY_PITCH) |
           storage.offset / ENTRY_OFFSET_UNIT;
}

void Close(LinearWindow window) {
    const Storage*& shown = The<Aperture>().windows[window].shown;
    if (shown) Map(WindowAddress(window), shown->RowBytes(), PROT_NONE, UNBACKED);
    shown = nullptr;
}

void Open(LinearWindow window, const Storage& storage) {
    Aperture::Window& state = The<Aperture>().windows[window];
    if (state.shown != &storage) {
        Close(window);
        Map(WindowAddress(window), storage.RowBytes(), PROT_READ | PROT_WRITE, MAP_SHARED,
            storage.file);
    }
    state = {&storage, std::this_thread::get_id()};
}

// Whether the access can be repeated with success.
bool OpenWindowAt(uintptr_t address) {
    for (const LinearWindow window : SWITCHED_WINDOWS) {
        const uintptr_t offset = address - reinterpret_cast<uintptr_t>(WindowAddress(window));
        if (offset >= LINEAR_WINDOW_BYTES) continue;

        MachineLock lock;
        const uint32_t entry = DriverSharedArea().surfaceTable[window];
        const Storage* storage = LocalStorageAt((entry & ENTRY_OFFSET) * ENTRY_OFFSET_UNIT);
        if (!storage || storage->window != window || TableEntry(*storage) != entry)
            Stop("linear window %d is used, but its entry %08x names no surface", window, entry);
        Open(window, *storage);
        return offset < storage->RowBytes();
    }
    return false;
}

// Any other fault happens again, under the handler that was there before.
[[gnu::force_align_arg_pointer]] void OnFault(int signal, siginfo_t* fault, void*) {
    if (!OpenWindowAt(reinterpret_cast<uintptr_t>(fault->si_addr)))
        sigaction(signal, &The<Aperture>().previousAction, nullptr);
}

}  // namespace

uint8_t* ApertureBase() { return The<Aperture>().base; }

uint8_t* WindowAddress(LinearWindow window) {
    return ApertureBase() + VIDEO_MEMORY_BYTES + window * LINEAR_WINDOW_BYTES;
}

SharedArea& DriverSharedArea() {
    static SharedArea area;
    return area;
}

void ShowInWindow(const Storage& storage) {
    DriverSharedArea().surfaceTable[*storage.window] = TableEntry(storage);
    if (storage.file >= 0) Open(*storage.window, storage);
}

void WithdrawFromWindow(const Storage& storage) {
    for (const LinearWindow window : SWITCHED_WINDOWS)
        if (The<Aperture>().windows[window].shown == &storage) Close(window);
}

void PrepareWindowsForThread() {
    for (const LinearWindow window : SWITCHED_WINDOWS) {
        const auto& [shown, user] = The<Aperture>().windows[window];
        if (shown && (user != std::this_thread::get_id() ||
                      TableEntry(*shown) != DriverSharedArea().surfaceTable[window]))
            Close(window);
    }
}

void ForgetWindowUsers() {
    for (Aperture::Window& window : The<Aperture>().windows) window.user = {};
}

}  // namespace machine
