// The implementation limits, as the queries report them.
#pragma once

namespace kestrel {

inline constexpr int MAX_LIGHTS = 8;
inline constexpr int MAX_CLIP_PLANES = 6;
inline constexpr int MAX_VIEWPORT_SIZE = 2048;
inline constexpr int SUBPIXEL_BITS = 3;
inline constexpr int MAX_TEXTURE_LEVELS = 12;
// Derived so that a full mipmap chain fits the level count exactly: 1 << 11 is 2048, and halving
// 2048 down to 1 takes 12 levels, numbered 0 to 11.
inline constexpr int MAX_TEXTURE_SIZE = 1 << (MAX_TEXTURE_LEVELS - 1);
inline constexpr int MAX_EVAL_ORDER = 30;
inline constexpr int MAX_PIXEL_MAP_SIZE = 65536;
inline constexpr int MAX_ATTRIB_STACK_DEPTH = 16;
inline constexpr int MAX_CLIENT_ATTRIB_STACK_DEPTH = 16;
inline constexpr int MAX_NAME_STACK_DEPTH = 128;
inline constexpr int MAX_MODELVIEW_STACK_DEPTH = 32;
// GL counts the current matrix in the depth, so a single push fills this stack.
inline constexpr int MAX_PROJECTION_STACK_DEPTH = 2;
inline constexpr int MAX_TEXTURE_STACK_DEPTH = 10;
inline constexpr int MAX_LIST_NESTING = 64;

// Point sizes and line widths share one range.
inline constexpr float MIN_PRIMITIVE_WIDTH = 0.5f;
inline constexpr float MAX_PRIMITIVE_WIDTH = 10.0f;
// An eighth is exact in binary, so stepping from 0.5 to 10 gathers no rounding error: 76 steps.
inline constexpr float PRIMITIVE_WIDTH_STEP = 0.125f;

}  // namespace kestrel
