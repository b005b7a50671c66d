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
// Twenty bits of 32-byte units, enough to address 32 MiB.
constexpr uint32_t ENTRY_OFFSET = 0xFFFFF;
constexpr unsigned ENTRY_PITCH_SHIFT = 20;
constexpr uint32_t ENTRY_PITCH = MAX_PITCH_IN_TILES << ENTRY_PITCH_SHIFT;
constexpr uint32_t ENTRY_32_BIT = 1u << 30;
constexpr uint32_t ENTRY_ENABLED = 1u << 31;

// The windows that the table can switch; the other two are never opened or closed here.
constexpr LinearWindow SWITCHED_WINDOWS[] = {COLOR_WINDOW, DEPTH_WINDOW};
constexpr int UNBACKED = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
constexpr size_t FXSAVE_BYTES = 512;

void OnFault(int signal, siginfo_t* fault, void* context);

// A given address replaces whatever is mapped there, which lets windows change their contents
// without moving. With null the system picks the place.
uint8_t* Map(void* address, size_t bytes, int protection, int flags, int file = -1) {
    void* mapping = mmap(address, bytes, protection, flags | (address ? MAP_FIXED : 0), file, 0);
    if (mapping == MAP_FAILED) Stop("cannot map %zu bytes of the board", bytes);
    return static_cast<uint8_t*>(mapping);
}

// Owns one contiguous reservation: video memory, then the four windows. A window's addresses stay
// reserved while it is closed, so touching it raises the SIGSEGV that opens it.
struct Aperture {
    struct Window {
        const Storage* shown = nullptr;  // null while closed
        std::thread::id user;
    };

    Aperture() {
        base = Map(nullptr, VIDEO_MEMORY_BYTES + LINEAR_WINDOWS * LINEAR_WINDOW_BYTES, PROT_NONE,
                   UNBACKED);
        // Makes video memory and window 0 behind it accessible; the windows after that stay
        // without access and fault.
        Map(base, VIDEO_MEMORY_BYTES + LINEAR_WINDOW_BYTES, PROT_READ | PROT_WRITE, UNBACKED);
        ASAN_POISON_MEMORY_REGION(base, VIDEO_MEMORY_BYTES);

        struct sigaction action {};
        action.sa_sigaction = OnFault;
        // Resume leaves the handler without the system restoring the signal mask. Without
        // SA_NODEFER, SIGSEGV would stay blocked after the first fault and the next one would kill
        // the process.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigaction(SIGSEGV, &action, &previousAction);
    }

    uint8_t* base;
    Window windows[LINEAR_WINDOWS];
    struct sigaction previousAction;
};

// The entry also serves to identify a surface: other functions recompute it and compare. A 32-bit
// surface at offset 0x200000 with a pitch of 2560 bytes has 20 tiles and 0x10000 units, which
// gives 0xC1410000.
uint32_t TableEntry(const Storage& storage) {
    return ENTRY_ENABLED | (storage.rows.bytesPerPixel == 4 ? ENTRY_32_BIT : 0) |
           (storage.videoPitch / TILE_ROW_BYTES << ENTRY_PITCH_SHIFT & ENTRY_PITCH) |
           storage.offset / ENTRY_OFFSET_UNIT;
}

void Close(LinearWindow window) {
    const Storage*& shown = The<Aperture>().windows[window].shown;
    // Mapping over the rows, rather than unmapping them, keeps the addresses from being given to
    // something else. RowBytes is read here, so the storage must still exist.
    if (shown) Map(WindowAddress(window), shown->RowBytes(), PROT_NONE, UNBACKED);
    shown = nullptr;
}

void Open(LinearWindow window, const Storage& storage) {
    Aperture::Window& state = The<Aperture>().windows[window];
    // If the surface is already shown, just the user changes. Otherwise the old one is closed
    // first, since it may be larger and its tail would stay accessible. MAP_SHARED makes writes
    // through the window reach the storage's file.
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
        // Unsigned arithmetic: an address below the window wraps to a huge offset, so one
        // comparison checks both ends.
        const uintptr_t offset = address - reinterpret_cast<uintptr_t>(WindowAddress(window));
        if (offset >= LINEAR_WINDOW_BYTES) continue;

        // Taken once the address is known to lie in a switched window, so that unrelated faults do
        // not wait for the lock.
        MachineLock lock;
        const uint32_t entry = DriverSharedArea().surfaceTable[window];
        const Storage* storage = LocalStorageAt((entry & ENTRY_OFFSET) * ENTRY_OFFSET_UNIT);
        if (!storage || storage->window != window || TableEntry(*storage) != entry)
            Stop("linear window %d is used, but its entry %08x names no surface", window, entry);
        Open(window, *storage);
        // Past the last row the access would fault again even with the window open, so that counts
        // as failure.
        return offset < storage->RowBytes();
    }
    return false;
}

// Goes back to the interrupted instruction without the system's help. A handler that returns has GS
// reloaded, and qemu 7 keeps one descriptor table for all threads: the thread would go on with the
// thread-local storage of whichever thread was created last.
[[gnu::no_sanitize_address]] void Resume(const mcontext_t& state) {
    // The system saves the x87's state in FSAVE form, followed by the SSE state in FXSAVE form.
    const _libc_fpstate x87 = *state.fpregs;
    // fxrstor demands 16-byte alignment.
    alignas(16) uint8_t sse[FXSAVE_BYTES];
    memcpy(sse, state.fpregs + 1, sizeof sse);

    const greg_t* saved = state.gregs;
    // The flags and the return address go onto the interrupted stack itself, where popfl and ret
    // find them once the other registers are back.
    auto* stack = reinterpret_cast<greg_t*>(saved[REG_ESP]);
    *--stack = saved[REG_EIP];
    *--stack = saved[REG_EFL];
    // In the order that popal reads them. It discards the ESP slot, so the adjusted stack pointer
    // follows at the end for popl.
    const greg_t popped[] = {saved[REG_EDI], saved[REG_ESI], saved[REG_EBP],
                             saved[REG_ESP], saved[REG_EBX], saved[REG_EDX],
                             saved[REG_ECX], saved[REG_EAX], reinterpret_cast<greg_t>(stack)};
    // fxrstor loads x87 state as well, so frstor comes after it to put the FSAVE copy in force.
    // After ESP moves, nothing but pops may follow: the general registers, then the stack, the
    // flags, and the address to go on at.
    asm volatile(
        "fxrstor (%0)\n"
        "frstor (%1)\n"
        "movl %2, %%esp\n"
        "popal\n"
        "popl %%esp\n"
        "popfl\n"
        "ret\n"
        :
        : "r"(sse), "r"(&x87), "r"(popped)
        : "memory");
}

// Any other fault happens again, under the handler that was there before.
[[gnu::force_align_arg_pointer, gnu::no_sanitize_address]] void OnFault(int signal,
                                                                        siginfo_t* fault,
                                                                        void* context) {
    // On failure the earlier action is reinstated, and Resume repeats the instruction in either
    // case, so the fault recurs there.
    if (!OpenWindowAt(reinterpret_cast<uintptr_t>(fault->si_addr)))
        sigaction(signal, &The<Aperture>().previousAction, nullptr);
    Resume(static_cast<ucontext_t*>(context)->uc_mcontext);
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

// The surface must have a window. Without a file to map, the table entry is all that gets set.
void ShowInWindow(const Storage& storage) {
    DriverSharedArea().surfaceTable[*storage.window] = TableEntry(storage);
    if (storage.file >= 0) Open(*storage.window, storage);
}

// Has to run while the storage is still intact, because Close asks it for its size. The table
// entry is left alone.
void WithdrawFromWindow(const Storage& storage) {
    for (const LinearWindow window : SWITCHED_WINDOWS)
        if (The<Aperture>().windows[window].shown == &storage) Close(window);
}

// Keeps a window open if this thread opened it and the table still names the same surface.
// Otherwise it is closed, and the next access faults and reads the table afresh.
void PrepareWindowsForThread() {
    for (const LinearWindow window : SWITCHED_WINDOWS) {
        const auto& [shown, user] = The<Aperture>().windows[window];
        if (shown && (user != std::this_thread::get_id() ||
                      TableEntry(*shown) != DriverSharedArea().surfaceTable[window]))
            Close(window);
    }
}

void ForgetWindowUsers() {
    // An empty id matches no running thread, so the next PrepareWindowsForThread closes the
    // switched windows that are open, even for the thread that opened them.
    for (Aperture::Window& window : The<Aperture>().windows) window.user = {};
}

}  // namespace machine
