// The nodes in which the generators describe an instruction and its operands to the encoder, and
// the pool they come from. Nodes live for one generation and are never freed one by one.
#pragma once

#include <array>
#include <cstdint>

namespace kestrel {

enum class InsnType : uint32_t {
#define KESTREL_INSN(number, Name, ...) Name = number,
#include "vertexgen/instructions.inc"
#undef KESTREL_INSN
};
constexpr unsigned INSN_TYPE_COUNT = 127;

enum class NodeKind : uint32_t {
    Immediate = 0,
    Register8 = 1,
    Register32 = 3,
    X87Register = 4,
    MmxRegister = 5,
    Memory = 6,
    Instruction = 7,
    Label = 8,  // also the fixups that hang from a label
};

struct CodeNode {
    // base + index * scale + displacement; each of the three nodes may be absent.
    struct Memory {
        const CodeNode* displacement;
        uint32_t scale;
        const CodeNode* base;
        const CodeNode* index;
    };
    struct Instruction {
        InsnType type;
        const CodeNode* destination;  // or the only operand
        const CodeNode* source;
    };
    struct Label {
        uint32_t isLong;           // forward jumps take a 32-bit displacement, not an 8-bit one
        mutable CodeNode* fixups;  // grows as jumps to the label are encoded
        uint8_t* address;          // null until bound
    };
    // The displacement field of a jump that waits for its label.
    struct Fixup {
        uint32_t isLong;
        CodeNode* next;
        uint8_t* field;
    };

    NodeKind kind;
    union {
        uint32_t value;  // an immediate, or a register's number
        Memory memory;
        Instruction insn;
        Label label;
        Fixup fixup;
    };
};
static_assert(sizeof(CodeNode) == 5 * sizeof(uint32_t));

constexpr unsigned REGISTERS_PER_KIND = 8;
constexpr NodeKind REGISTER_KINDS[] = {NodeKind::Register32, NodeKind::Register8,
                                       NodeKind::X87Register, NodeKind::MmxRegister};

// eax..edi, al..bh, st(0)..st(7), mm0..mm7.
inline constexpr auto RegisterNodes = [] {
    std::array<CodeNode, std::size(REGISTER_KINDS) * REGISTERS_PER_KIND> nodes{};
    for (unsigned i = 0; i < nodes.size(); ++i)
        nodes[i] = {REGISTER_KINDS[i / REGISTERS_PER_KIND], {i % REGISTERS_PER_KIND}};
    return nodes;
}();

constexpr unsigned NODE_POOL_SIZE = 8000;

// Once the pool has run out, every request is answered with `spare` and the encoder writes nothing
// more, so a generator need only look at `exhausted` when it has finished.
struct CodeNodePool {
    CodeNode nodes[NODE_POOL_SIZE];
    unsigned used;
    bool exhausted;
    CodeNode spare;
};

void ResetNodePool(CodeNodePool& pool);

CodeNode* NewImmediateNode(CodeNodePool& pool, uint32_t value);
CodeNode* NewMemoryOperand(CodeNodePool& pool, const CodeNode* displacement, const CodeNode* base,
                           const CodeNode* index, unsigned scale);
CodeNode* NewBaseDispOperand(CodeNodePool& pool, const CodeNode* displacement,
                             const CodeNode* base);

CodeNode* NewLongLabel(CodeNodePool& pool);
// Every forward jump to a short label must span fewer than 128 bytes.
CodeNode* NewShortLabel(CodeNodePool& pool);
void AddLabelFixup(CodeNodePool& pool, const CodeNode& label, uint8_t* field, bool isLong);

CodeNode* NewInsn(CodeNodePool& pool, InsnType type, const CodeNode* destination,
                  const CodeNode* source);

#define KESTREL_INSN(number, Name, ...)                                                         \
    inline CodeNode* New##Name##Insn(CodeNodePool& pool, const CodeNode* destination = nullptr, \
                                     const CodeNode* source = nullptr) {                        \
        return NewInsn(pool, InsnType::Name, destination, source);                              \
    }
#include "vertexgen/instructions.inc"
#undef KESTREL_INSN

}  // namespace kestrel
