// Turns an instruction node into 32-bit x86 machine code, at once and in one pass; only forward
// jumps are patched afterwards.
#pragma once

#include "vertexgen/nodes.h"

namespace kestrel {

// Opcode, ModRM, SIB, a 32-bit displacement and a 32-bit immediate.
constexpr int MAX_INSN_BYTES = 11;

// Writes at most MAX_INSN_BYTES at `out` and returns the address after them.
uint8_t* EncodeInsn(CodeNodePool& pool, uint8_t* out, const CodeNode& insn);

// Points every jump already written to `label` at `address`. False when a short one cannot reach.
[[nodiscard]] bool PatchLabelFixups(const CodeNode& label, const uint8_t* address);

}  // namespace kestrel
