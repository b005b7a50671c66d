// A compiled command, the layout of its data, and the way into the list under construction.
#pragma once

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#include "dlist/opcodes.h"

namespace kestrel {

using FreeDataProc = void (*)(GLContext&, const uint8_t* data);

inline constexpr int OP_DATA_UNIT = 4;
inline constexpr int DOUBLE_ALIGNMENT = 8;

// Lives in the arena until glEndList has copied its data, which follow it, into the streams.
struct ListOp {
    ListOp* next;
    FreeDataProc freeData;  // for data that hold references; else null
    uint32_t dataSize;      // a multiple of OP_DATA_UNIT
    ListOpcode opcode;
    bool alignDoubles;

    uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};
static_assert(sizeof(ListOp) % DOUBLE_ALIGNMENT == 0);

// The size is wide so that a count times an element size cannot wrap. Null, having recorded
// GL_OUT_OF_MEMORY, when there is no room for it: the command is then neither recorded nor run.
ListOp* AllocListOp(GLContext& ctx, ListOpcode opcode, uint64_t dataSize);

// Runs the operation first under GL_COMPILE_AND_EXECUTE.
void AppendListOp(GLContext& ctx, ListOp& op);

// These record an operation that raises the error whenever the list runs.
void RecordErrorOp(GLContext& ctx, GLenum code);
inline void RecordInvalidValueOp(GLContext& ctx) { RecordErrorOp(ctx, GL_INVALID_VALUE); }
inline void RecordInvalidEnumOp(GLContext& ctx) { RecordErrorOp(ctx, GL_INVALID_ENUM); }

template <class T>
T ReadData(const uint8_t* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

template <class T>
const T* DataAs(const uint8_t* data) {
    return reinterpret_cast<const T*>(data);
}

// The data of an operation: its arguments in order, but doubles first, and then a payload whose
// size follows from them.
template <class... Args>
class OpLayout {
    static constexpr bool HAS_DOUBLES = (std::is_same_v<Args, double> || ...);

    // One for each argument, and then where they end.
    static constexpr auto OFFSETS = [] {
        std::array<size_t, sizeof...(Args) + 1> offsets{};
        const std::array<size_t, sizeof...(Args)> sizes = {sizeof(Args)...};
        size_t& end = offsets.back();
        for (const bool doubles : {true, false})
            for (size_t i = 0; i != sizes.size(); i++) {
                if ((sizes[i] == sizeof(double)) != doubles) continue;
                offsets[i] = RoundUp(end, sizes[i]);
                end = offsets[i] + sizes[i];
            }
        return offsets;
    }();

    template <size_t... I>
    static void Store([[maybe_unused]] uint8_t* data, std::index_sequence<I...>, Args... args) {
        (std::memcpy(data + OFFSETS[I], &args, sizeof args), ...);
    }

    template <class Use, size_t... I>
    static auto Load([[maybe_unused]] const uint8_t* data, std::index_sequence<I...>, Use use) {
        return use(ReadData<Args>(data + OFFSETS[I])...);
    }

public:
    static constexpr size_t SIZE =
        RoundUp(OFFSETS.back(), HAS_DOUBLES ? DOUBLE_ALIGNMENT : OP_DATA_UNIT);

    static uint8_t* Payload(ListOp& op) { return op.data() + SIZE; }

    // The caller fills the payload and appends the operation. Null as for AllocListOp.
    static ListOp* New(GLContext& ctx, ListOpcode opcode, uint64_t payloadBytes, Args... args) {
        ListOp* op = AllocListOp(ctx, opcode, SIZE + payloadBytes);
        if (!op) return nullptr;
        op->alignDoubles = HAS_DOUBLES;
        Store(op->data(), std::index_sequence_for<Args...>(), args...);
        return op;
    }

    // False when the command was dropped.
    static bool Record(GLContext& ctx, ListOpcode opcode, Args... args) {
        ListOp* op = New(ctx, opcode, 0, args...);
        if (op) AppendListOp(ctx, *op);
        return op;
    }

    // The same with a copy of `count` values as the payload.
    template <class T>
    static bool RecordValues(GLContext& ctx, ListOpcode opcode, const T* values, uint64_t count,
                             Args... args) {
        ListOp* op = New(ctx, opcode, count * sizeof(T), args...);
        if (!op) return false;
        op->alignDoubles |= std::is_same_v<T, double>;
        if (count) std::memcpy(Payload(*op), values, size_t(count) * sizeof(T));
        AppendListOp(ctx, *op);
        return true;
    }

    // The body of an executor: calls run(args...).
    template <class Run>
    static const uint8_t* Execute(const uint8_t* data, Run run) {
        Load(data, std::index_sequence_for<Args...>(), run);
        return data + SIZE;
    }

    // The same for run(args..., payload), which returns the payload's size.
    template <class Run>
    static const uint8_t* ExecuteWithPayload(const uint8_t* data, Run run) {
        const uint8_t* payload = data + SIZE;
        const size_t bytes = Load(data, std::index_sequence_for<Args...>(),
                                  [&](Args... args) { return run(args..., payload); });
        return payload + RoundUp(bytes, OP_DATA_UNIT);
    }
};

}  // namespace kestrel
