// The instruction encoder: one procedure for each form of instruction, and the table that gives
// every InsnType its form and opcodes.
#include "vertexgen/encoder.h"

#include <bit>
#include <cstring>

namespace kestrel {
namespace {

// How an instruction uses the opcodes of its Encoding. "/digit" puts the digit into ModRM.
enum class Form : uint8_t {
    Nothing,
    Bare,             // opcode
    Immediate16,      // opcode iw
    InOpcode,         // opcode + register
    Unary,            // opcode /digit; where they exist, second + register and third id
    RegFromRm,        // opcode /r
    Alu,              // opcode /digit id; second: r/m from register; third: register from r/m
    Compare,          // as Alu, with the sign-extended byte form for small immediates
    Move,             // as Alu, with the short form for a register from an immediate
    Test,             // opcode /digit id; second /r
    Multiply,         // opcode /r; second /r id
    Shift,            // opcode /digit ib
    ConditionalJump,  // opcode rel8
    Jump,             // opcode rel8; second rel32
    Call,             // opcode /digit; second rel32
    MmxMove,          // opcode: into an MMX register; second: out of one
    MmxShift,         // opcode /digit ib; second /r
};

// The form decides what each opcode means. Defaults matter: a zero `second` tells EncodeUnary that
// there is no short register form.
struct Encoding {
    Form form = Form::Nothing;
    uint16_t opcode = 0;
    uint8_t digit = 0;
    uint16_t second = 0;
    uint16_t third = 0;
};

// Built at compile time. `Form::` is pasted onto the first argument after the mnemonic, so each
// row must begin with the name of a form. A number without a row keeps Form::Nothing and encodes
// to no bytes.
constexpr auto ENCODINGS = [] {
    std::array<Encoding, INSN_TYPE_COUNT> table{};
#define KESTREL_INSN(number, Name, mnemonic, ...) table[number] = {Form::__VA_ARGS__};
#include "vertexgen/instructions.inc"
#undef KESTREL_INSN
    return table;
}();

constexpr unsigned OPCODE_MOV_REGISTER_IMMEDIATE = 0xB8;
constexpr unsigned OPCODE_ALU_SIGNED_BYTE = 0x83;
// Example: 0x74, the short je, gives 0x0F84, which Opcode() writes as 0F 84.
constexpr unsigned SHORT_TO_NEAR_CONDITIONAL = 0x0F10;  // added to the short jump's opcode

// The values are the top two bits of ModRM, so their order is fixed.
enum Mod : unsigned { MOD_INDIRECT, MOD_DISP8, MOD_DISP32, MOD_REGISTER };

// The numbers of esp and ebp mean something else in ModRM and SIB.
constexpr unsigned RM_SIB = 4, SIB_NO_INDEX = 4, NUMBER_ESP = 4;
// As r/m or SIB base under MOD_INDIRECT, 5 means "no base, 32-bit displacement follows", which is
// why ebp cannot be a base there.
constexpr unsigned RM_ABSOLUTE = 5, SIB_NO_BASE = 5, NUMBER_EBP = 5;

// A short jump is two bytes long and counts from its end, so a target 126 bytes back gives -128,
// the lowest value that a signed byte holds.
constexpr int SHORT_JUMP_REACH = 127;  // from the jump's first byte, exclusive

// A cursor without a limit: the caller must have room for the whole instruction.
class ByteWriter {
public:
    explicit ByteWriter(uint8_t* start) : at(start) {}

    void Byte(unsigned value) { *at++ = uint8_t(value); }
    void Word(unsigned value) { Store(uint16_t(value)); }
    void Dword(uint32_t value) { Store(value); }
    // A two-byte opcode is kept as 0x0Fxx and goes out high byte first, the reverse of what Word()
    // would do.
    void Opcode(unsigned opcode) {
        if (opcode > UINT8_MAX) Byte(opcode >> 8);
        Byte(opcode);
    }
    // ModRM and SIB share this layout.
    void Fields(unsigned high, unsigned middle, unsigned low) {
        // Nothing is masked, so `middle` and `low` must be below 8, or they would spill into the
        // neighbouring field.
        Byte(high << 6 | middle << 3 | low);
    }

    uint8_t* at;

private:
    template <class T>
    void Store(T value) {
        // Operand fields fall on any address, hence a copy instead of a store through a cast
        // pointer.
        std::memcpy(at, &value, sizeof value);
        at += sizeof value;
    }
};

bool IsImmediate(const CodeNode& node) { return node.kind == NodeKind::Immediate; }
bool IsMemory(const CodeNode& node) { return node.kind == NodeKind::Memory; }
// Defined by exclusion, so a label passes too; the caller has to sort labels out first.
bool IsRegister(const CodeNode& node) { return !IsImmediate(node) && !IsMemory(node); }
bool IsByteRegister(const CodeNode& node) { return node.kind == NodeKind::Register8; }
bool FitsSignedByte(int32_t value) { return value >= INT8_MIN && value <= INT8_MAX; }

int32_t Distance(const uint8_t* from, const uint8_t* to) {
    // Unsigned subtraction is defined for unrelated addresses and wraps as the processor's own
    // 32-bit addition does.
    return int32_t(uintptr_t(to) - uintptr_t(from));
}

// `reg` is a register's number or an opcode's digit. Callers write any immediate after this, since
// it must follow the displacement.
void EncodeModRm(ByteWriter& out, unsigned reg, const CodeNode& operand) {
    if (!IsMemory(operand)) return out.Fields(MOD_REGISTER, reg, operand.value);

    const auto& [displacementNode, scale, base, index] = operand.memory;
    const int32_t displacement = displacementNode ? int32_t(displacementNode->value) : 0;
    // Scales 1, 2, 4 and 8 become codes 0 to 3.
    const unsigned scaleCode = std::countr_zero(scale);
    // Without a base the displacement always takes 32 bits, even when it is zero. Example: eax*4 +
    // 16 has the SIB byte 2 << 6 | 0 << 3 | 5 = 0x85, then 10 00 00 00.
    if (!base) {
        out.Fields(MOD_INDIRECT, reg, index ? RM_SIB : RM_ABSOLUTE);
        if (index) out.Fields(scaleCode, index->value, SIB_NO_BASE);
        return out.Dword(displacement);
    }

    // The number of esp in r/m announces a SIB byte, so esp as a base has to be named in one.
    const bool hasSib = index || base->value == NUMBER_ESP;
    // A base of ebp needs a displacement even when it is zero, and gets a zero byte. Otherwise a
    // zero is dropped with a SIB byte, but kept without one if the operand has a displacement
    // node.
    const bool hasDisplacement =
        base->value == NUMBER_EBP || (hasSib ? displacement != 0 : displacementNode != nullptr);
    const bool isSmall = displacement >= -INT8_MAX && displacement <= INT8_MAX;
    const Mod mod = !hasDisplacement ? MOD_INDIRECT : isSmall ? MOD_DISP8 : MOD_DISP32;
    out.Fields(mod, reg, hasSib ? RM_SIB : base->value);
    if (hasSib) out.Fields(scaleCode, index ? index->value : SIB_NO_INDEX, base->value);
    if (mod == MOD_DISP8) out.Byte(displacement);
    if (mod == MOD_DISP32) out.Dword(displacement);
}

void EncodeWithModRm(ByteWriter& out, unsigned opcode, unsigned reg, const CodeNode& operand) {
    out.Opcode(opcode);
    EncodeModRm(out, reg, operand);
}

// The byte forms' opcodes are one less than the 32-bit ones.
void EncodeAluInsn(ByteWriter& out, const Encoding& e, const CodeNode& to, const CodeNode& from) {
    // The immediate case comes first because the opcode then depends on the destination alone. Two
    // memory operands match no branch and write nothing.
    if (IsImmediate(from)) {
        // The bool counts as 0 or 1: 0x81 becomes 0x80 for a byte register. A memory destination
        // always gets the 32-bit form.
        EncodeWithModRm(out, e.opcode - IsByteRegister(to), e.digit, to);
        IsByteRegister(to) ? out.Byte(from.value) : out.Dword(from.value);
    } else if (IsRegister(from)) {
        EncodeWithModRm(out, e.second - IsByteRegister(from), from.value, to);
    } else if (IsRegister(to)) {
        EncodeWithModRm(out, e.third - IsByteRegister(to), to.value, from);
    }
}

void EncodeCompare(ByteWriter& out, const Encoding& e, const CodeNode& left,
                   const CodeNode& right) {
    // The processor extends the byte's sign, so 200 must go the long way or it would be compared
    // as -56. With digit 7, eax against 5 is 83 F8 05.
    if (!IsImmediate(right) || !FitsSignedByte(right.value) || IsByteRegister(left))
        return EncodeAluInsn(out, e, left, right);
    EncodeWithModRm(out, OPCODE_ALU_SIGNED_BYTE, e.digit, left);
    out.Byte(right.value);
}

void EncodeMove(ByteWriter& out, const Encoding& e, const CodeNode& to, const CodeNode& from) {
    if (IsImmediate(from) && to.kind == NodeKind::Register32) {
        out.Opcode(OPCODE_MOV_REGISTER_IMMEDIATE + to.value);
        out.Dword(from.value);
    } else if (IsRegister(to) && IsRegister(from)) {
        // EncodeAluInsn would pick `second` for two registers; a move between them uses the
        // loading opcode, with `to` in the reg field.
        EncodeWithModRm(out, e.third - IsByteRegister(to), to.value, from);
    } else {
        EncodeAluInsn(out, e, to, from);
    }
}

void EncodeUnary(ByteWriter& out, const Encoding& e, const CodeNode& operand) {
    if (IsImmediate(operand)) {
        out.Opcode(e.third);
        out.Dword(operand.value);
    } else if (IsRegister(operand) && e.second) {
        out.Opcode(e.second + operand.value);
    } else {
        EncodeWithModRm(out, e.opcode, e.digit, operand);
    }
}

void EncodeTest(ByteWriter& out, const Encoding& e, const CodeNode& left, const CodeNode& right) {
    // The instruction is symmetric and has one form, with the register second.
    if (IsMemory(right)) return EncodeAluInsn(out, e, right, left);
    // In neither order does EncodeAluInsn reach its `third` opcode, which this form does not have.
    EncodeAluInsn(out, e, left, right);
}

void EncodeMultiply(ByteWriter& out, const Encoding& e, const CodeNode& to, const CodeNode& by) {
    if (!IsImmediate(by)) return EncodeWithModRm(out, e.opcode, to.value, by);
    // The three-operand form names the register twice, as destination and as source. For edi both
    // fields are 7 and ModRM is 0xFF.
    EncodeWithModRm(out, e.second, to.value, to);
    out.Dword(by.value);
}

void EncodeShift(ByteWriter& out, const Encoding& e, const CodeNode& to, const CodeNode& count) {
    EncodeWithModRm(out, e.opcode, e.digit, to);
    out.Byte(count.value);
}

void EncodeRelative(CodeNodePool& pool, ByteWriter& out, unsigned opcode, bool isLong,
                    const CodeNode& target) {
    out.Opcode(opcode);
    int32_t distance = 0;
    // The processor counts from the end of the displacement, the jump's last field. An unbound
    // label has no address yet, so the field is recorded before `out` moves past it, and holds 0
    // until PatchLabelFixups fills it.
    if (target.label.address)
        distance = Distance(out.at + (isLong ? sizeof(int32_t) : 1), target.label.address);
    else
        AddLabelFixup(pool, target, out.at, isLong);
    isLong ? out.Dword(distance) : out.Byte(distance);
}

void EncodeJump(CodeNodePool& pool, ByteWriter& out, const Encoding& e, const CodeNode& target) {
    const bool conditional = e.form == Form::ConditionalJump;
    // The length of a forward jump must be settled before its distance is known: an unconditional
    // one is always long, a conditional one follows its label. A bound target is measured instead.
    bool isLong = !conditional || target.label.isLong;
    if (target.label.address) {
        const int32_t distance = Distance(out.at, target.label.address);
        isLong = distance <= -SHORT_JUMP_REACH || distance >= SHORT_JUMP_REACH;
    }
    const unsigned nearOpcode = conditional ? e.opcode + SHORT_TO_NEAR_CONDITIONAL : e.second;
    EncodeRelative(pool, out, isLong ? nearOpcode : e.opcode, isLong, target);
}

}  // namespace

uint8_t* EncodeInsn(CodeNodePool& pool, uint8_t* start, const CodeNode& node) {
    // Comes before any operand is read; the unchanged address means that nothing was written.
    if (pool.exhausted) return start;
    // Operands are pointers, and each form dereferences only those that it uses.
    const auto [type, to, from] = node.insn;
    const Encoding& e = ENCODINGS[unsigned(type)];
    ByteWriter out(start);
    switch (e.form) {
        case Form::Nothing: break;
        case Form::Bare: out.Opcode(e.opcode); break;
        case Form::Immediate16:
            out.Opcode(e.opcode);
            out.Word(to->value);
            break;
        case Form::InOpcode: out.Opcode(e.opcode + to->value); break;
        case Form::Unary: EncodeUnary(out, e, *to); break;
        case Form::RegFromRm: EncodeWithModRm(out, e.opcode, to->value, *from); break;
        case Form::Alu: EncodeAluInsn(out, e, *to, *from); break;
        case Form::Compare: EncodeCompare(out, e, *to, *from); break;
        case Form::Move: EncodeMove(out, e, *to, *from); break;
        case Form::Test: EncodeTest(out, e, *to, *from); break;
        case Form::Multiply: EncodeMultiply(out, e, *to, *from); break;
        case Form::Shift:
            // A count of zero or less emits no instruction at all.
            if (int32_t(from->value) > 0) EncodeShift(out, e, *to, *from);
            break;
        case Form::ConditionalJump:
        case Form::Jump: EncodeJump(pool, out, e, *to); break;
        case Form::Call:
            // A label is called directly, relative to the next instruction; any other operand
            // holds the procedure's address, as in EmitAlignedCall.
            if (to->kind == NodeKind::Label)
                EncodeRelative(pool, out, e.second, true, *to);
            else
                EncodeWithModRm(out, e.opcode, e.digit, *to);
            break;
        case Form::MmxMove:
            // The reg field holds the MMX register in both directions, so the opcode alone tells
            // which way the data goes.
            if (to->kind == NodeKind::MmxRegister)
                EncodeWithModRm(out, e.opcode, to->value, *from);
            else
                EncodeWithModRm(out, e.second, from->value, *to);
            break;
        case Form::MmxShift:
            if (IsImmediate(*from))
                EncodeShift(out, e, *to, *from);
            else
                EncodeWithModRm(out, e.second, to->value, *from);
            break;
    }
    return out.at;
}

// Handles only the jumps written before the label was bound; the label itself is left unchanged.
bool PatchLabelFixups(const CodeNode& label, const uint8_t* address) {
    for (const CodeNode* node = label.label.fixups; node; node = node->fixup.next) {
        ByteWriter field(node->fixup.field);
        if (node->fixup.isLong) {
            field.Dword(Distance(field.at + sizeof(int32_t), address));
            continue;
        }
        const int32_t distance = Distance(field.at + 1, address);
        // Fixups visited earlier are already written, so after false the code is only partly
        // patched. Example: a short field at 0x100 and a target at 0x150 give 0x150 - 0x101 =
        // 0x4F, which fits.
        if (!FitsSignedByte(distance)) return false;
        field.Byte(distance);
    }
    return true;
}

}  // namespace kestrel
