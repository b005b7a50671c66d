// The escapes, the command buffers that they lend, and SwapBuffers' copy.
#include "board/display_driver.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "board/engine.h"
#include "board/video_memory.h"
#include "common/machine_state.h"
#include "win32/heap.h"

namespace machine {
namespace {

// Answers each escape by copying the request into a fixed record, finding its sub-code in a table,
// checking the sizes and header, and calling the function listed there with the words after the
// header. Those functions share one State() that holds the issued ids, the lent command buffers
// and an area per window. A submitted buffer is copied into the engine's queue and may run later.
// Present therefore drains that queue first, then copies from the back buffer that the window's
// area names, which the context describes through the address it got from an escape.
constexpr size_t WORD_BYTES = sizeof(uint32_t);
// In words. The largest request and reply in SERVICES are 32 bytes; a longer one needs this
// raised, or HandleEscape's record cannot hold it.
constexpr size_t LONGEST_RECORD = 8;
constexpr unsigned MOST_BUFFER_WORDS = 1 << 20;

using Record = std::array<uint32_t, LONGEST_RECORD>;
using Arguments = std::span<const uint32_t>;

// Keeps the whole address only where pointers are 32 bits wide; the protocol has one word for
// each.
uint32_t Word(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// A command buffer. It has two places and moves to the other at each submission, so that a pointer
// kept into the old one shows.
struct Loan {
    // Guard::END puts the last word against the inaccessible page, so a write past the buffer
    // faults at once.
    Loan(size_t bytes, uint32_t driverHandle)
        : places{{bytes, Guard::END}, {bytes, Guard::END}}, driverHandle(driverHandle) {}

    std::span<const uint32_t> Words() const {
        return {reinterpret_cast<uint32_t*>(places[place].Bytes()),
                places[place].ByteCount() / WORD_BYTES};
    }

    GuardedMemory places[2];
    unsigned place = 0;
    uint32_t driverHandle;
    // Its holder was told to allocate a new one. It stays usable until that has succeeded.
    bool recalled = false;
};

struct DisplayDriver {
    std::set<uint32_t> channels;
    std::set<uint32_t> registrations;
    std::set<uint32_t> driverHandles;
    std::map<uint32_t, Loan> loans;              // by token
    std::map<uint32_t, WindowArea> windowAreas;  // by window; a context may outlive its window
    unsigned bufferWords = 0;
};

DisplayDriver& State() { return The<DisplayDriver>(); }

uint32_t Issue(std::set<uint32_t>& ids) { return *ids.insert(NewHandleValue()).first; }

// Id 0 is what a caller holds when it was never given one.
EscapeAnswer TakeBack(std::set<uint32_t>& ids, uint32_t id, const char* what) {
    if (id == 0) return ANSWER_FAILED;
    if (!ids.erase(id)) Stop("%s %x is given back, but is not held", what, id);
    return ANSWER_DONE;
}

// The first call for a window creates a zeroed area. Contexts keep the address, which holds
// because map nodes do not move and nothing here erases one.
uint32_t WindowAreaOf(uint32_t window) {
    WindowArea& area = State().windowAreas[window];
    area.bufferRegionBytes = FreeVideoMemory();
    return Word(&area);
}

EscapeAnswer OpenChannel(Arguments, Record& output) {
    output = {Word(&DriverSharedArea()), 0, Issue(State().channels)};
    return ANSWER_DONE;
}

EscapeAnswer CloseChannel(Arguments arguments, Record&) {
    return TakeBack(State().channels, arguments[2], "channel");
}

EscapeAnswer RegisterContext(Arguments arguments, Record& output) {
    output = {Word(&SharedHardwareLock()), WindowAreaOf(arguments[0]),
              Issue(State().registrations)};
    return ANSWER_DONE;
}

EscapeAnswer UnregisterContext(Arguments arguments, Record&) {
    return TakeBack(State().registrations, arguments[2], "registration");
}

EscapeAnswer AllocateBuffer(Arguments arguments, Record& output) {
    // A size set through SetCommandBufferWords overrides the requested one; 0 leaves the choice to
    // the caller.
    const uint32_t words = State().bufferWords ? State().bufferWords : arguments[0];
    const uint32_t driverHandle = arguments[2];
    // Both refusals come before the erase below, so a recalled buffer survives a refused attempt.
    if (ShouldAnswerBusy()) return ANSWER_BUSY;
    if (words == 0 || words > MOST_BUFFER_WORDS) return ANSWER_FAILED;

    std::erase_if(State().loans, [&](const auto& entry) {
        return entry.second.recalled && entry.second.driverHandle == driverHandle;
    });
    const uint32_t token = NewHandleValue();
    // Built in place, since a Loan can be neither copied nor moved.
    const Loan& loan =
        State().loans.try_emplace(token, words * WORD_BYTES, driverHandle).first->second;
    output = {token, Word(loan.Words().data()), 0, loan.Words().size_bytes(), 0, token};
    return ANSWER_DONE;
}

EscapeAnswer FreeBuffer(Arguments arguments, Record&) {
    const uint32_t token = arguments[0], start = arguments[1];
    if (token == 0) return ANSWER_FAILED;
    const Loan* loan = Find(State().loans, token);
    if (!loan || Word(loan->Words().data()) != start)
        Stop("command buffer %x at %08x is given back, but is not held", token, start);
    State().loans.erase(token);
    return ANSWER_DONE;
}

// Finds the buffer by its current address, not its token, so the address from before the last
// submission matches nothing and stops the program. The first submission, from place 0, replies
// with place 1, the next with place 0 again, and the token stays the same.
EscapeAnswer SubmitBuffer(Arguments arguments, Record& output) {
    const uint32_t count = arguments[0], start = arguments[1];
    for (auto& [token, loan] : State().loans) {
        if (Word(loan.Words().data()) != start) continue;
        if (count > loan.Words().size())
            Stop("%u words are submitted from a buffer of %zu", count, loan.Words().size());
        // The engine copies the words, so the queue does not depend on what the buffer holds
        // afterwards.
        QueueCommands(loan.Words().first(count));
        loan.recalled = ShouldAnswerNewBuffer();
        // The words are queued all the same. The buffer keeps its place, and no address is
        // returned, because only ANSWER_DONE copies a reply.
        if (loan.recalled) return ANSWER_NEW_BUFFER;
        loan.place ^= 1;
        output = {Word(loan.Words().data())};
        return ANSWER_DONE;
    }
    Stop("a command buffer at %08x is submitted, but is not held", start);
}

EscapeAnswer WaitIdle(Arguments, Record&) {
    RunQueue();
    return ANSWER_DONE;
}

EscapeAnswer QueryFrameBuffer(Arguments, Record& output) {
    output = {Word(Screen().rows.pixels)};
    return ANSWER_DONE;
}

EscapeAnswer QueryWindowArea(Arguments arguments, Record& output) {
    output = {WindowAreaOf(arguments[0])};
    return ANSWER_DONE;
}

EscapeAnswer AcquireHandle(Arguments, Record& output) {
    output = {Issue(State().driverHandles)};
    return ANSWER_DONE;
}

EscapeAnswer ReleaseHandle(Arguments arguments, Record&) {
    return TakeBack(State().driverHandles, arguments[0], "driver handle");
}

EscapeAnswer QueryVideoMemory(Arguments, Record& output) {
    output = {TotalVideoMemory(), FreeVideoMemory()};
    return ANSWER_DONE;
}

// The sizes are in bytes, header included, and must match exactly.
struct Service {
    Escape subCode;
    size_t inputBytes;
    size_t outputBytes;
    EscapeAnswer (*serve)(Arguments arguments, Record& output);
};

constexpr Service SERVICES[] = {
    {Escape::OPEN_CHANNEL, 24, 12, OpenChannel},
    {Escape::CLOSE_CHANNEL, 28, 0, CloseChannel},
    {Escape::REGISTER_CONTEXT, 20, 12, RegisterContext},
    {Escape::ALLOCATE_BUFFER, 28, 32, AllocateBuffer},
    {Escape::FREE_BUFFER, 32, 0, FreeBuffer},
    {Escape::SUBMIT_BUFFER, 32, 4, SubmitBuffer},
    {Escape::WAIT_IDLE, 16, 0, WaitIdle},
    {Escape::UNREGISTER_CONTEXT, 28, 0, UnregisterContext},
    {Escape::QUERY_FRAME_BUFFER, 24, 12, QueryFrameBuffer},
    {Escape::QUERY_WINDOW_AREA, 20, 4, QueryWindowArea},
    {Escape::ACQUIRE_HANDLE, 16, 4, AcquireHandle},
    {Escape::RELEASE_HANDLE, 20, 0, ReleaseHandle},
    {Escape::QUERY_VIDEO_MEMORY, 16, 8, QueryVideoMemory},
};

void CountResources() {
    Live().channels = State().channels.size();
    Live().registrations = State().registrations.size();
    Live().driverHandles = State().driverHandles.size();
    Live().commandBuffers = State().loans.size();
}

// Starts at the pixel of the window's top left corner.
std::optional<PixelRows> BackBufferRows(const WindowArea& area) {
    const int bytesPerPixel = Screen().rows.bytesPerPixel;
    if (area.tiled) {
        const auto plane =
            Bus().RenderTarget(area.backBuffer, area.pitch / TILE_ROW_BYTES, bytesPerPixel);
        if (!plane) return {};
        const PixelRows rows{plane->pixels, plane->pitch, plane->width, plane->height,
                             bytesPerPixel};
        // The origin is counted from the back buffer's first tile and must lie inside the plane,
        // since the rows returned are shortened by it.
        if (!Contains(rows.Bounds(), POINT{area.originX, area.originY})) return {};
        return PixelRows{rows.At(area.originX, area.originY), rows.pitch, rows.width - area.originX,
                         rows.height - area.originY, bytesPerPixel};
    }

    const auto* address = reinterpret_cast<const void*>(area.backBuffer);
    std::span<uint8_t> bytes = PlainSurfaceBytes(address);
    if (bytes.empty()) bytes = BlockBytes(address);
    if (bytes.empty() || area.pitch == 0) return {};
    // A partial last row is dropped: 10000 bytes at pitch 3200 and 4 bytes per pixel give 3 rows
    // of 800 pixels.
    return PixelRows{bytes.data(), int(area.pitch), int(area.pitch) / bytesPerPixel,
                     int(bytes.size() / area.pitch), bytesPerPixel};
}

}  // namespace

EscapeAnswer HandleEscape(std::span<const char> input, std::span<char> output) {
    Record request{};
    // The size is not checked yet, so the copy is cut to the record; words that the input lacks
    // stay zero.
    memcpy(request.data(), input.data(), std::min(input.size(), sizeof request));
    const auto subCode = Escape(request[0]);
    const Service* service = std::ranges::find(SERVICES, subCode, &Service::subCode);
    if (service == std::end(SERVICES)) Stop("escape %u is unknown", request[0]);
    if (input.size() != service->inputBytes || output.size() != service->outputBytes ||
        request[1] || request[2] || request[3])
        Stop("escape %u is malformed (%zu bytes in, %zu out)", request[0], input.size(),
             output.size());

    // The windows are the board's, and follow the surface table even if the escape fails.
    if (subCode == Escape::WAIT_IDLE) PrepareWindowsForThread();
    if (subCode == Escape::QUERY_WINDOW_AREA) ForgetWindowUsers();
    // A forced failure comes after the checks and before the service, so no id or buffer changes.
    if (ShouldFail(subCode)) return ANSWER_FAILED;

    Record reply{};
    const EscapeAnswer answer =
        service->serve(Arguments(request).subspan(ESCAPE_HEADER_WORDS), reply);
    // On any other answer the caller's output stays as it was.
    if (answer == ANSWER_DONE && !output.empty())
        memcpy(output.data(), reply.data(), output.size());
    CountResources();
    return answer;
}

bool Present(HWND window, const RECT& screenRect, const Region& visible) {
    RunQueue();
    WindowArea& area = State().windowAreas[Word(window)];
    // A window without a back buffer has nothing to copy, which is not a failure.
    if (area.backBuffer == 0) return true;
    const std::optional<PixelRows> back = BackBufferRows(area);
    if (!back) return false;

    RECT wanted{0, 0, Width(screenRect), Height(screenRect)};
    // The hint is in window coordinates and serves one swap. For a window at (100, 50), a hint of
    // (10, 10)-(30, 20) becomes (110, 60)-(130, 70) on the screen and reads the back buffer from
    // (10, 10).
    if (area.swapHintCount != 0) wanted = Intersect(wanted, area.swapHintBounds);
    area.swapHintCount = 0;
    for (const RECT& rect : Intersect(visible, Offset(wanted, screenRect.left, screenRect.top)))
        CopyPixels(Screen().rows, rect, *back, {-screenRect.left, -screenRect.top});
    return true;
}

// The areas themselves stay, because contexts may still hold their addresses.
void ForgetBackBuffers() {
    for (auto& [window, area] : State().windowAreas) area.backBuffer = 0;
}

// Affects later allocations only; buffers already lent keep their size.
void SetCommandBufferWords(unsigned words) {
    MachineLock lock;
    State().bufferWords = words;
}

unsigned CommandBufferWords() {
    MachineLock lock;
    return State().bufferWords;
}

}  // namespace machine
