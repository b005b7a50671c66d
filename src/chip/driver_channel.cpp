// The escape channel, and each context's registration with the display driver.
#include "chip/driver_channel.h"

#include <windows.h>

#include <algorithm>

#include "chip/chip.h"

namespace kestrel {
namespace {

constexpr int KESTREL_ESCAPE = 0x1100;

// Holds at most four arguments, which SUBMIT_BUFFER uses up.
struct DriverEscapeRequest {
    Escape subCode;
    uint32_t reserved[3];
    uint32_t arguments[4];
};

// One for the process, changed only under the driver mutex.
struct DriverChannel {
    // Places in the answer to OPEN_CHANNEL. The shared area's address and the close token are
    // handed back by CLOSE_CHANNEL.
    enum { SHARED_AREA, KEPT, CLOSE_TOKEN, WORD_COUNT };

    uint32_t words[WORD_COUNT];
    // Contexts that hold the channel; at 0 the next one to open it must ask the driver.
    int useCount;
} channel;

int SendOn(HDC dc, Escape subCode, std::initializer_list<uint32_t> arguments,
           std::span<uint32_t> output = {}) {
    DriverEscapeRequest request{subCode, {}, {}};
    std::ranges::copy(arguments, request.arguments);
    // Counts only the arguments given: two add 8 bytes to the fixed part, and the unused places
    // are not sent.
    const int inputBytes =
        offsetof(DriverEscapeRequest, arguments) + arguments.size() * sizeof(uint32_t);
    return ExtEscape(dc, KESTREL_ESCAPE, inputBytes, reinterpret_cast<const char*>(&request),
                     output.size_bytes(), reinterpret_cast<char*>(output.data()));
}

// For requests that must not depend on a context's window, which may be gone by then.
bool SendOnScreen(Escape subCode, std::initializer_list<uint32_t> arguments) {
    const HDC screen = GetDC(nullptr);
    if (!screen) return false;
    const int answer = SendOn(screen, subCode, arguments);
    ReleaseDC(nullptr, screen);
    return answer > 0;
}

uint32_t WindowWord(GLContext& ctx) { return AddressWord(ctx.os.handleWindow(ctx.os.handle)); }

}  // namespace

// Hands back the driver's answer as it is, because callers tell ANSWER_BUSY and ANSWER_NEW_BUFFER
// from ANSWER_DONE. Those that only need success test for more than 0.
int SendEscape(GLContext& ctx, Escape subCode, std::initializer_list<uint32_t> arguments,
               std::span<uint32_t> output) {
    return SendOn(ctx.os.handleDc(ctx.os.handle), subCode, arguments, output);
}

bool SendReleaseEscape(GLContext& ctx, Escape subCode, std::initializer_list<uint32_t> arguments) {
    // The screen's DC is tried only if the context's own DC fails, so nothing is released twice.
    return SendEscape(ctx, subCode, arguments) > 0 || SendOnScreen(subCode, arguments);
}

void OpenDriverChannel(GLContext& ctx) {
    if (ctx.driverSharedArea) return;
    if (channel.useCount == 0) {
        // Filled in apart from `channel`, so that a failed opening leaves the use count at 0 and
        // the next context tries again.
        DriverChannel opened{};
        if (SendEscape(ctx, Escape::OPEN_CHANNEL, {0, 0}, opened.words) <= 0) return;
        if (!opened.words[DriverChannel::SHARED_AREA]) return;
        channel = opened;
    }
    channel.useCount++;
    ctx.driverSharedArea = WordAddress<DriverSharedArea>(channel.words[DriverChannel::SHARED_AREA]);
    // The address stays the same; the call works out apertureBase from it again.
    SetFrameBufferBase(ctx, ctx.frameBufferBase);
}

void CloseDriverChannel(GLContext& ctx) {
    if (!ctx.driverSharedArea) return;
    // Cleared first, so a second call for this context cannot lower the count again. Of two
    // contexts, the first to close takes it from 2 to 1 and returns; the second reaches 0 and
    // closes the channel.
    ctx.driverSharedArea = nullptr;
    if (--channel.useCount > 0) return;
    SendOnScreen(Escape::CLOSE_CHANNEL, {channel.words[DriverChannel::SHARED_AREA], 0,
                                         channel.words[DriverChannel::CLOSE_TOKEN]});
    channel = {};
}

bool RegisterContextWithDriver(GLContext& ctx) {
    ctx.processId = int32_t(GetCurrentProcessId());
    uint32_t answer[3] = {};
    if (SendEscape(ctx, Escape::REGISTER_CONTEXT, {WindowWord(ctx)}, answer) <= 0) return false;
    const auto [lock, windowArea, id] = answer;
    // Stored before the check below, so that if a lock comes without a window area,
    // UnregisterContextWithDriver still finds the lock and gives it back.
    ctx.hardwareLock = WordAddress<HardwareLock>(lock);
    ctx.driverWindowArea = WordAddress<DriverWindowArea>(windowArea);
    ctx.registrationId = id;
    return lock && windowArea;
}

void UnregisterContextWithDriver(GLContext& ctx) {
    // hardwareLock is the mark of being registered. Both pointers are cleared whatever the driver
    // answers, so a repeated call does nothing.
    if (!ctx.hardwareLock) return;
    SendOnScreen(
        Escape::UNREGISTER_CONTEXT,
        {AddressWord(ctx.hardwareLock), AddressWord(ctx.driverWindowArea), ctx.registrationId});
    ctx.hardwareLock = nullptr;
    ctx.driverWindowArea = nullptr;
}

bool AcquireDriverHandle(GLContext& ctx) {
    uint32_t handle[1] = {};
    if (SendEscape(ctx, Escape::ACQUIRE_HANDLE, {}, handle) <= 0) return false;
    ctx.driverHandle = handle[0];
    return true;
}

bool ReleaseDriverHandle(GLContext& ctx) {
    // 0 means no handle. If neither DC gets the release through, the handle is kept and a later
    // call can try again.
    if (!ctx.driverHandle || !SendReleaseEscape(ctx, Escape::RELEASE_HANDLE, {ctx.driverHandle}))
        return false;
    ctx.driverHandle = 0;
    return true;
}

bool QueryDriverState(GLContext& ctx) {
    uint32_t area[1] = {};
    // On failure or a null area the context keeps the window area it had. The lock and
    // registration id are not touched either way.
    if (SendEscape(ctx, Escape::QUERY_WINDOW_AREA, {WindowWord(ctx)}, area) <= 0 || !area[0])
        return false;
    ctx.driverWindowArea = WordAddress<DriverWindowArea>(area[0]);
    return true;
}

void WaitForEngineIdle(GLContext& ctx) { SendEscape(ctx, Escape::WAIT_IDLE); }

uint8_t* QueryFrameBufferAddress(GLContext& ctx) {
    // Double-buffered contexts get null without the driver being asked.
    if (ctx.visual.doubleBuffered) return nullptr;
    uint32_t answer[3] = {};
    if (SendEscape(ctx, Escape::QUERY_FRAME_BUFFER, {0, 0}, answer) <= 0) return nullptr;
    return WordAddress<uint8_t>(answer[0]);
}

bool QueryVideoMemory(GLContext& ctx, int32_t& total, int32_t& available) {
    uint32_t answer[2] = {};
    // On failure `total` and `available` keep the caller's values.
    if (SendEscape(ctx, Escape::QUERY_VIDEO_MEMORY, {}, answer) <= 0) return false;
    total = int32_t(answer[0]);
    available = int32_t(answer[1]);
    return true;
}

}  // namespace kestrel
