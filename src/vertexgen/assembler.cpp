// Operand nodes on demand, and the bounds of the output buffer.
#include "vertexgen/assembler.h"

#include "vertexgen/encoder.h"

namespace kestrel::x86 {

const CodeNode* Operand::ToNode(CodeNodePool& pool) const {
    if (pending_ == Pending::None) return node_;
    if (pending_ == Pending::Immediate) return NewImmediateNode(pool, immediate_);

    // A zero displacement becomes a null node: At(eax) passes none, while At(eax, 4) passes an
    // immediate node holding 4.
    const CodeNode* displacement =
        memory_.displacement ? NewImmediateNode(pool, memory_.displacement) : nullptr;
    if (!memory_.index.node) return NewBaseDispOperand(pool, displacement, memory_.base.node);
    return NewMemoryOperand(pool, displacement, memory_.base.node, memory_.index.node,
                            memory_.scale);
}

Assembler::Assembler(CodeNodePool& pool, std::span<uint8_t> buffer)
    : pool_(pool), out_(buffer.data()), end_(buffer.data() + buffer.size()) {
    ResetNodePool(pool);
}

void Assembler::Emit(InsnConstructor construct, const Operand& to, const Operand& from) {
    // Room is checked for the longest instruction, so this can fail with up to MAX_INSN_BYTES - 1
    // bytes free. The failure sticks: later calls write nothing.
    if (end_ - out_ < MAX_INSN_BYTES) Fail();
    if (!ok()) return;
    const CodeNode* destination = to.ToNode(pool_);
    const CodeNode* source = from.ToNode(pool_);
    out_ = EncodeInsn(pool_, out_, *construct(pool_, destination, source));
}

void Assembler::Bind(Label label) {
    if (!ok()) return;
    label.node->label.address = out_;
    // Settles the jumps already emitted to this label; one that cannot be patched fails the whole
    // routine.
    if (!PatchLabelFixups(*label.node, out_)) Fail();
}

Label Assembler::Here() {
    // Long, so that a large loop body does not put the jump back out of reach.
    const Label label = LongLabel();
    Bind(label);
    return label;
}

}  // namespace kestrel::x86
