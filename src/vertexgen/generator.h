// What the generators of a vertex routine share: its registers, its scratch memory, the fields of
// the record that it fills, and each other's entry points.
//
// A routine is one loop of straight-line code for one RoutinePlan. Whatever may change without a
// new key it reads at run time, from addresses in the context that are written into the code.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "vertexgen/assembler.h"
#include "vertexgen/routine_plan.h"

namespace kestrel {

inline constexpr size_t CODEGEN_SCRATCH_BYTES = 2048;

// A running routine's variables.
struct CodegenScratch {
    int32_t firstRecord;
    uint32_t savedControlWord;
    uint32_t temporary;  // the way between the x87 and the integer registers
    Vec4 clip;
    uint32_t constantZCode;
    float diffuseSum, specularSum, indexExcess;
    Color color;  // before clamping
    float invW;
    const void *vertexCursor, *texCoordCursor, *colorCursor, *normalCursor;
    float vector[6];  // a 64-bit integer, eye coordinates and a plane distance, or six distances
};
static_assert(offsetof(CodegenScratch, clip) == 12 && offsetof(CodegenScratch, color) == 44);
static_assert(offsetof(CodegenScratch, vertexCursor) == 64 &&
              offsetof(CodegenScratch, vector) == 80);

// Returns the routine's size, or 0 when it does not fit.
size_t GenerateVertexRoutine(GLContext& ctx, const RoutinePlan& plan, std::span<uint8_t> buffer);

namespace x86 {

// Registers inside the loop. eax, ebx and ecx are scratch, and the x87 stack is empty between
// vertices.
constexpr Register record = edi;
constexpr Register position = edx;
constexpr Register normal = esi;
constexpr Register remaining = ebp;
// From the transform to the store of the flags word; a live normal pointer waits on the stack.
constexpr Register flags = esi;

// The current record.
namespace field {
constexpr Memory object = At(record, offsetof(Vertex, object));
constexpr Memory normal = At(record, offsetof(Vertex, normal));
constexpr Memory clip = At(record, offsetof(Vertex, clip));
constexpr Memory flags = At(record, offsetof(Vertex, flags));
constexpr Memory window = At(record, offsetof(Vertex, window));
constexpr Memory invW = At(record, offsetof(Vertex, invW));
constexpr Memory packedColor = At(record, offsetof(Vertex, packedColor));
constexpr Memory texCoord = At(record, offsetof(Vertex, texCoord));
constexpr Memory frontColor = At(record, offsetof(Vertex, frontColor));
}  // namespace field

enum Axis { X, Y, Z, W };
enum Channel { R, G, B, A };

constexpr uint32_t FLOAT_ONE = FloatBits(1.0f);

// An assembler for one vertex routine.
struct Generator : Assembler {
    Generator(GLContext& ctx, const RoutinePlan& plan, std::span<uint8_t> buffer)
        : Assembler(*ctx.nodePool, buffer), ctx(ctx), plan(plan), scratch(*ctx.codegenScratch) {}

    Memory Constant(float value);
    // Through ebx and, for more than one, ecx.
    void CopyWords(Memory to, Memory from, int count);
    // Pushes the dot product on the x87 stack.
    void Dot(Memory left, Memory right, int count);
    // Compares the float in `temporary` with 0 as an integer: "less or equal" is "not positive".
    void TestTemporary() { cmp(At(&scratch.temporary), 0); }
    // From one vertex's attribute to the next one's: along its array, or from record to record.
    uint32_t SourceStride(const ClientArray& array) const {
        return plan.immediate ? sizeof(Vertex) : array.stride;
    }
    void AdvancePosition() { add(x86::position, SourceStride(ctx.arrays.vertex)); }

    GLContext& ctx;
    RoutinePlan plan;  // of the code being emitted: a routine may hold the code of two
    const CodegenScratch& scratch;
};

// emit_fetch.cpp
// Calls compiled code with the stack aligned for it, `pushedBytes` being pushed since the prologue.
void EmitAlignedCall(Generator& a, Memory procedure, int pushedBytes);

void EmitArrayCursors(Generator& a, Memory firstElement);
void EmitFetchAttributes(Generator& a);
void EmitKeepAttributes(Generator& a);

// emit_color.cpp
// From the scratch colour to the record's front colour, through eax, ecx, ebx and (alpha) edx.
void EmitClampColor(Generator& a, int channels);
// From the record's front colour to its packed colour, through ebx.
void EmitPackColor(Generator& a);

// emit_transform.cpp
struct SlowClipLabels {
    Label entry, resume;
};
void EmitConstantZ(Generator& a);
// Jumps to `culled` with the vertex's code in eax.
void EmitCullTest(Generator& a, Label culled);
// Leaves the flags word in the record and in eax, and a live normal pointer on the stack.
void EmitTransformAndClip(Generator& a, const SlowClipLabels& slowClip);
void EmitSlowClipBlock(Generator& a, const SlowClipLabels& slowClip);
// Also advances the position.
void EmitWindowCoordinates(Generator& a);

// emit_lighting.cpp. Changes no register but eax and ecx.
void EmitLighting(Generator& a);

}  // namespace x86
}  // namespace kestrel
