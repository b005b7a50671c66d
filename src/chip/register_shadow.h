// Sending the register shadow to the chip.
#pragma once

#include "core/context.h"

namespace kestrel {

void SetChipRegisterDefaults(GLContext& ctx);

// Sends the registers `first` to `last` behind a state-block opener, and clears their dirty bits.
void EmitStateBlock(GLContext& ctx, unsigned first, unsigned last);
inline constexpr unsigned SCISSOR_BLOCK_WORDS = 4;

// Neither sends the surface registers or the fog table; the second leaves the table marked.
void EmitDirtyChipRegisters(GLContext& ctx);
void EmitAllChipRegisters(GLContext& ctx);

// Without a texture, vertices carry no w, and the chip must not go on using the last ones.
void EmitUnitVertexW(GLContext& ctx);

// Everything at once, into a buffer that is empty. Returns the end of the words.
uint32_t* WriteWholeState(ChipRegisterShadow shadow, uint32_t* out);

// Where the chip may draw: the scissor box, or else the viewport, inside the drawable.
Box DrawingBox(const GLContext& ctx);

// From drawable coordinates. An empty box lets nothing through.
void SetChipScissor(GLContext& ctx, const Box& box);

// Cuts the box in the values of the two scissor registers to `box`, in the chip's coordinates.
void NarrowScissorWords(uint32_t* words, const Box& box);

}  // namespace kestrel
