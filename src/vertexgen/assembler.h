// The thin layer that lets a generator read like the assembly it writes: `a.add(edi, 160)` builds
// the nodes and encodes them into a buffer whose end is never passed.
#pragma once

#include <concepts>
#include <cstddef>
#include <span>

#include "vertexgen/nodes.h"

namespace kestrel::x86 {

struct Register {
    const CodeNode* node = nullptr;
};

constexpr Register NthRegister(NodeKind kind, unsigned number) {
    unsigned group = 0;
    while (REGISTER_KINDS[group] != kind) ++group;
    return {&RegisterNodes[group * REGISTERS_PER_KIND + number]};
}
constexpr Register Dword(unsigned number) { return NthRegister(NodeKind::Register32, number); }
constexpr Register Byte(unsigned number) { return NthRegister(NodeKind::Register8, number); }
constexpr Register st(unsigned number) { return NthRegister(NodeKind::X87Register, number); }
constexpr Register mm(unsigned number) { return NthRegister(NodeKind::MmxRegister, number); }

constexpr Register eax = Dword(0), ecx = Dword(1), edx = Dword(2), ebx = Dword(3);
constexpr Register esp = Dword(4), ebp = Dword(5), esi = Dword(6), edi = Dword(7);
constexpr Register al = Byte(0), cl = Byte(1), dl = Byte(2), bl = Byte(3);
constexpr Register ah = Byte(4), ch = Byte(5), dh = Byte(6), bh = Byte(7);

struct Memory {
    Register base = {};
    uint32_t displacement = 0;
    Register index = {};
    unsigned scale = 1;

    constexpr Memory Plus(int bytes) const { return {base, displacement + bytes, index, scale}; }
    // The i-th of the 32-bit words or floats that begin here.
    constexpr Memory operator[](int i) const { return Plus(i * int(sizeof(uint32_t))); }
    // The same, with i taken from a register at run time.
    constexpr Memory operator[](Register i) const {
        return {base, displacement, i, sizeof(uint32_t)};
    }
};

inline uint32_t AddressOf(const void* object) { return reinterpret_cast<uintptr_t>(object); }

constexpr Memory At(Register base, size_t offset = 0) { return {base, offset}; }
inline Memory At(const void* object) { return {{}, AddressOf(object)}; }

struct Label {
    CodeNode* node;
};

// Anything that may follow a mnemonic. Integers are immediates.
class Operand {
public:
    Operand() = default;
    Operand(Register r) : node_(r.node) {}
    Operand(Label label) : node_(label.node) {}
    Operand(const Memory& memory) : pending_(Pending::Memory), memory_(memory) {}
    template <class T>
    requires std::integral<T> || std::is_enum_v<T> Operand(T value)
        : pending_(Pending::Immediate), immediate_(uint32_t(value)) {}

    // Null for an absent operand.
    const CodeNode* ToNode(CodeNodePool& pool) const;

private:
    enum class Pending { None, Immediate, Memory };  // the kind of node still to be made
    Pending pending_ = Pending::None;
    const CodeNode* node_ = nullptr;
    uint32_t immediate_ = 0;
    Memory memory_;
};

// Writes one routine. Running out of room or nodes, or a short jump that cannot reach, stops the
// output and shows in ok(); the generator needs no checks of its own.
class Assembler {
public:
    // Starts a new generation: nodes taken from `pool` earlier are gone.
    Assembler(CodeNodePool& pool, std::span<uint8_t> buffer);

#define KESTREL_INSN(number, Name, mnemonic, ...)                     \
    void mnemonic(const Operand& to = {}, const Operand& from = {}) { \
        Emit(New##Name##Insn, to, from);                              \
    }
#include "vertexgen/instructions.inc"
#undef KESTREL_INSN

    Label LongLabel() { return {NewLongLabel(pool_)}; }
    Label ShortLabel() { return {NewShortLabel(pool_)}; }
    void Bind(Label label);
    // A label bound to the next instruction, for jumps back to it.
    Label Here();

    // Marks the routine as unusable, for a reason that only the generator knows.
    void Fail() { failed_ = true; }
    bool ok() const { return !failed_ && !pool_.exhausted; }
    uint8_t* position() const { return out_; }
    CodeNodePool& pool() const { return pool_; }

private:
    using InsnConstructor = CodeNode* (*)(CodeNodePool&, const CodeNode*, const CodeNode*);
    void Emit(InsnConstructor construct, const Operand& to, const Operand& from);

    CodeNodePool& pool_;
    uint8_t* out_;
    uint8_t* end_;
    bool failed_ = false;
};

}  // namespace kestrel::x86
