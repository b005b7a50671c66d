// Node allocation: a pointer bump that cannot leave the pool.
#include "vertexgen/nodes.h"

namespace kestrel {
namespace {

// Request 8000 takes the last slot and leaves `used` at 8000; only the next one sets `exhausted`.
// From then on callers share one node, and each request overwrites what the previous one put
// there.
CodeNode* TakeNode(CodeNodePool& pool, const CodeNode& contents) {
    if (pool.used == NODE_POOL_SIZE) pool.exhausted = true;
    CodeNode* node = pool.exhausted ? &pool.spare : &pool.nodes[pool.used++];
    *node = contents;
    return node;
}

CodeNode* NewLabel(CodeNodePool& pool, bool isLong) {
    return TakeNode(pool, {.kind = NodeKind::Label, .label = {isLong, nullptr, nullptr}});
}

}  // namespace

void ResetNodePool(CodeNodePool& pool) {
    // Slots are not cleared, only handed out again, so no node pointer may be kept across a reset.
    pool.used = 0;
    pool.exhausted = false;
}

CodeNode* NewImmediateNode(CodeNodePool& pool, uint32_t value) {
    return TakeNode(pool, {.kind = NodeKind::Immediate, .value = value});
}

CodeNode* NewMemoryOperand(CodeNodePool& pool, const CodeNode* displacement, const CodeNode* base,
                           const CodeNode* index, unsigned scale) {
    return TakeNode(pool, {.kind = NodeKind::Memory, .memory = {displacement, scale, base, index}});
}

CodeNode* NewBaseDispOperand(CodeNodePool& pool, const CodeNode* displacement,
                             const CodeNode* base) {
    return NewMemoryOperand(pool, displacement, base, nullptr, 1);
}

CodeNode* NewLongLabel(CodeNodePool& pool) { return NewLabel(pool, true); }

CodeNode* NewShortLabel(CodeNodePool& pool) { return NewLabel(pool, false); }

void AddLabelFixup(CodeNodePool& pool, const CodeNode& label, uint8_t* field, bool isLong) {
    // Pushes onto the front of the label's list: the old head goes into the new fixup's link
    // before `fixups` is replaced. `fixups` is mutable, so this works through a const label.
    label.label.fixups =
        TakeNode(pool, {.kind = NodeKind::Label, .fixup = {isLong, label.label.fixups, field}});
}

CodeNode* NewInsn(CodeNodePool& pool, InsnType type, const CodeNode* destination,
                  const CodeNode* source) {
    return TakeNode(pool, {.kind = NodeKind::Instruction, .insn = {type, destination, source}});
}

}  // namespace kestrel
