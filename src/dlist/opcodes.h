// The operations that a list can hold: their numbers, and the procedures that compile and run them.
#pragma once

#include <array>

#include "core/context.h"

namespace kestrel {

// The recorded commands in dispatch order, a scalar and a vector form counting as one.
enum class RecordedCommand : uint16_t {
#define ON_OPERATION(Name, parameters) Name,
#define ON_EXPANDED ON_OPERATION
#include "dlist/commands_by_kind.inc"
};

// Up to glViewport a command's opcode is its place in that order.
constexpr uint16_t CommandOpcode(RecordedCommand command) {
    switch (command) {
        using enum RecordedCommand;
        case ColorSubTableEXT: return 192;
        case ColorTableEXT: return 193;
        case CopyColorTableEXT: return 194;
        case PolygonOffset: return 198;
        case CopyTexImage1D: return 199;
        case CopyTexImage2D: return 200;
        case CopyTexSubImage1D: return 201;
        case CopyTexSubImage2D: return 202;
        case TexSubImage1D: return 203;
        case TexSubImage2D: return 204;
        case BindTexture: return 205;
        case PrioritizeTextures: return 206;
        case Indexub: return 207;
        case IndexFuncSGI: return 208;
        case IndexMaterialSGI: return 209;
        case ReadBufferRegion: return 210;
        case DrawBufferRegion: return 211;
        default: return uint16_t(command);
    }
}

enum class ListOpcode : uint16_t {
#define ON_OPERATION(Name, parameters) Name = CommandOpcode(RecordedCommand::Name),
#include "dlist/commands_by_kind.inc"

    // The internal operations.
    BeginLineLoop = 1000,
    BeginLineStrip,
    BeginLines,
    BeginPoints,
    BeginPolygon,
    BeginTriangleStrip,
    BeginTriangleFan,
    BeginTriangles,
    BeginQuadStrip,
    BeginQuads,
    InvalidValue,
    InvalidEnum,
    InvalidOperation,
    InvalidOperationAlt,
    MergedMaterial,
    TableTooLarge,
};
static_assert(int(ListOpcode::End) == 22 && int(ListOpcode::Vertex2d) == 64 &&
              int(ListOpcode::Materialfv) == 96 && int(ListOpcode::Viewport) == 189);

inline constexpr size_t FIRST_INTERNAL_OPCODE = size_t(ListOpcode::BeginLineLoop);
using CommandExecutors = std::array<ListExecutor, size_t(ListOpcode::DrawBufferRegion) + 1>;
using InternalExecutors =
    std::array<ListExecutor, size_t(ListOpcode::TableTooLarge) + 1 - FIRST_INTERNAL_OPCODE>;

// The mode of each Begin opcode, from the first on.
inline constexpr std::array<GLenum, 10> BEGIN_MODES = {
    GL_LINE_LOOP,      GL_LINE_STRIP,   GL_LINES,     GL_POINTS,     GL_POLYGON,
    GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_TRIANGLES, GL_QUAD_STRIP, GL_QUADS};

constexpr bool IsAmong(ListOpcode opcode, ListOpcode first, ListOpcode last) {
    return opcode >= first && opcode <= last;
}

constexpr bool IsBegin(ListOpcode opcode) {
    return IsAmong(opcode, ListOpcode::BeginLineLoop, ListOpcode::BeginQuads);
}

constexpr bool IsEvaluator(ListOpcode opcode) {
    return IsAmong(opcode, ListOpcode::EvalCoord1d, ListOpcode::EvalPoint2);
}

// The flag of the family of coordinate commands that an opcode belongs to, or 0.
constexpr ListFlags FamilyFlag(ListOpcode opcode) {
    using enum ListOpcode;
    if (IsAmong(opcode, Vertex2d, Vertex4s)) return LIST_VERTICES;
    if (IsAmong(opcode, Normal3b, Normal3s)) return LIST_NORMALS;
    if (IsAmong(opcode, Color3b, Color4us)) return LIST_COLORS;
    if (IsAmong(opcode, TexCoord1d, TexCoord4s)) return LIST_TEXCOORDS;
    if (IsAmong(opcode, Indexd, Indexs) || opcode == Indexub) return LIST_INDEXES;
    if (IsAmong(opcode, RasterPos2d, RasterPos4s)) return LIST_RASTER_POSITIONS;
    if (IsAmong(opcode, Rectd, Rects)) return LIST_RECTANGLES;
    return opcode == EdgeFlag ? LIST_EDGE_FLAGS : ListFlags(0);
}

extern const CommandExecutors ListOpTable, CaptureOpTable;
extern const InternalExecutors InternalOpTable, CaptureInternalOpTable;

inline ListExecutor FindExecutor(const ListExecutor* commands, const ListExecutor* internal,
                                 ListOpcode opcode) {
    const size_t number = size_t(opcode);
    return number < FIRST_INTERNAL_OPCODE ? commands[number]
                                          : internal[number - FIRST_INTERNAL_OPCODE];
}

inline ListExecutor PlainExecutor(const GLContext& ctx, ListOpcode opcode) {
    return FindExecutor(ctx.listOpTable, ctx.listInternalOpTable, opcode);
}

// What executors call. While a list runs it holds the immediate procedures.
inline const ProcTable& LiveTable() { return CurrentContext()->liveTable; }

// The pairs that are written by hand; the others are generated with the tables.
#define ON_CUSTOM(Name, parameters)         \
    void APIENTRY Compile##Name parameters; \
    const uint8_t* Execute##Name(const uint8_t* data);
#include "dlist/commands_by_kind.inc"
void APIENTRY CompileBegin(GLenum mode);

}  // namespace kestrel
