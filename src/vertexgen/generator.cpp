// The frame of a vertex routine: prologue, the loop over the batch with its tails, and epilogue.
#include "vertexgen/generator.h"

#include "core/float_mode.h"
#include "vertexgen/constant_pool.h"

namespace kestrel::x86 {

Memory Generator::Constant(float value) {
    const float* entry = InternFloatConstant(ctx, value);
    if (!entry) Fail();
    return At(entry);
}

void Generator::CopyWords(Memory to, Memory from, int count) {
    for (int i = 0; i < count; i += 2) {
        const bool pair = i + 1 < count;
        mov(ebx, from[i]);
        if (pair) mov(ecx, from[i + 1]);
        mov(to[i], ebx);
        if (pair) mov(to[i + 1], ecx);
    }
}

void Generator::Dot(Memory left, Memory right, int count) {
    for (int i = 0; i < count; ++i) {
        fld(left[i]);
        fmul(right[i]);
        if (i) faddp(st(1));
    }
}

namespace {

constexpr Register SAVED_REGISTERS[] = {esi, edi, ebx, ecx, ebp};
constexpr int WORD_BYTES = sizeof(uint32_t);
constexpr int FRAME_BYTES =
    (std::size(SAVED_REGISTERS) + 1) * WORD_BYTES;  // with the return address
constexpr int STACK_ALIGNMENT = 16;                 // at every call, as compiled code may assume

// The context comes in ecx and the destination index in edx.
constexpr Memory FIRST_ARGUMENT = At(esp, FRAME_BYTES);
constexpr Memory COUNT_ARGUMENT = At(esp, FRAME_BYTES + WORD_BYTES);
constexpr int ARGUMENT_BYTES = 2 * WORD_BYTES;

// A store does not bring its line into the cache, so the lines that the loop uses are read first.
void EmitTouchScratch(Generator& a) {
    const CodegenScratch& scratch = a.scratch;
    a.mov(eax, At(&scratch.savedControlWord));
    a.mov(ebx, At(&scratch.diffuseSum));
    a.mov(eax, At(&scratch.vertexCursor));
    a.mov(ebx, At(&scratch.normalCursor));
    if (!a.plan.inlineLighting && a.plan.color != AttributeSource::Array) return;
    for (int channel : {R, G, B, A}) a.mov(channel % 2 ? ebx : eax, At(&scratch.color)[channel]);
    a.mov(eax, At(&scratch.vector[1]));
}

}  // namespace

void EmitAlignedCall(Generator& a, Memory procedure, int pushedBytes) {
    const int padding =
        RoundUp(FRAME_BYTES + pushedBytes, STACK_ALIGNMENT) - FRAME_BYTES - pushedBytes;
    if (padding) a.sub(esp, padding);
    a.call(procedure);
    if (padding) a.add(esp, padding);
}

namespace {

void EmitUpdateInverse(Generator& a) {
    const MatrixStackEntry* modelview = a.ctx.modelviewStack.top;
    const Label fresh = a.ShortLabel();
    a.movzxByte(eax, At(&modelview->inverseStale));
    a.test(eax, eax);
    a.je(fresh);
    a.mov(edx, AddressOf(modelview));  // ecx is still the context
    EmitAlignedCall(a, At(&a.ctx.updateInverse), 0);
    a.Bind(fresh);
}

void EmitPrologue(Generator& a) {
    const RoutinePlan& plan = a.plan;
    for (Register saved : SAVED_REGISTERS) a.push(saved);
    a.mov(At(&a.scratch.firstRecord), edx);
    EmitTouchScratch(a);

    // The inverse and the object-space vectors are computed under the driver's word, as by every
    // other caller, before the routine's own word is set.
    if (plan.updatesInverse) EmitUpdateInverse(a);
    if (!plan.affine) a.fnstcw(At(&a.scratch.savedControlWord));
    if (!plan.affine && !plan.affineWhereWIsOne) a.fldcw(At(&ROUTINE_CONTROL_WORD));
    if (plan.constantZ) EmitConstantZ(a);

    if (!plan.immediate) EmitArrayCursors(a, FIRST_ARGUMENT);
    a.mov(record, At(&a.scratch.firstRecord));
    a.imul(record, sizeof(Vertex));
    a.add(record, At(&a.ctx.arrays.recordStart));
    if (plan.immediate) {
        if (plan.normalPointerLive) a.lea(normal, field::normal);
        a.mov(position, record);
    }
    a.mov(remaining, COUNT_ARGUMENT);
}

void EmitEpilogue(Generator& a) {
    if (!a.plan.affine) a.fldcw(At(&a.scratch.savedControlWord));
    for (int i = std::size(SAVED_REGISTERS); i--;) a.pop(SAVED_REGISTERS[i]);
    a.retImm(ARGUMENT_BYTES);
}

// The position has been advanced already.
void EmitLoopTail(Generator& a, Label loop) {
    if (a.plan.normalPointerLive) a.add(normal, a.SourceStride(a.ctx.arrays.normal));
    a.add(record, sizeof(Vertex));
    a.dec(remaining);
    a.jne(loop);
}

// Takes the normal pointer back from the stack, and keeps the flags word in eax.
void EmitLightingAndCopies(Generator& a) {
    const RoutinePlan& plan = a.plan;
    if (!plan.inlineLighting) {
        if (plan.normalPointerLive) a.pop(normal);
    } else if (plan.immediate) {
        a.mov(normal, AddressOf(a.scratch.vector));
        a.CopyWords(At(normal), field::normal, 3);
        a.push(eax);
        EmitLighting(a);
        a.pop(eax);
        a.pop(normal);
    } else {
        a.pop(normal);
        a.mov(ebx, eax);
        EmitLighting(a);
        a.mov(eax, ebx);
    }
    EmitKeepAttributes(a);
}

// One vertex from its fetched attributes to the jump back to `loop`, then its tails, which end
// there too. A culled vertex keeps the size of the batch, as the plain road leaves it. Returns the
// labels of the slow clip block, for after the epilogue.
SlowClipLabels EmitVertex(Generator& a, Label loop, Label done, int batchSize) {
    const RoutinePlan& plan = a.plan;
    const Label clipped = a.LongLabel(), culled = a.LongLabel();
    const SlowClipLabels slowClip = {a.LongLabel(), a.LongLabel()};

    if (plan.cullVertex) EmitCullTest(a, culled);
    EmitTransformAndClip(a, slowClip);
    EmitLightingAndCopies(a);
    if (plan.clipCodes) {
        a.test(eax, CLIP_CODE_MASK);
        a.jne(clipped);
    }
    EmitWindowCoordinates(a);
    EmitLoopTail(a, loop);

    if (plan.clipCodes || plan.cullVertex) {
        a.jmp(done);
        if (plan.cullVertex) {
            a.Bind(culled);
            a.or_(eax, VertexSizeCode(batchSize));
            a.mov(field::flags, eax);
        }
        a.Bind(clipped);
        a.AdvancePosition();
        EmitLoopTail(a, loop);
    }
    return slowClip;
}

// Jumps to `other` when the vertex's w is 1 (`one`) or not.
void EmitTestW(Generator& a, bool one, Label other) {
    a.cmp(At(position)[W], FLOAT_ONE);
    one ? a.je(other) : a.jne(other);
}

// Two loops over the batch: the affine one at the word found, the other at the routine's word,
// each passing a vertex to the other when its w says so. The word changes only where w does.
SlowClipLabels EmitLoopsByW(Generator& a, Label done) {
    const RoutinePlan general = a.plan;
    RoutinePlan affine = general;
    affine.vertexSize = 3;
    affine.affine = true;
    const Label toGeneral = a.LongLabel(), generalVertex = a.LongLabel(), toAffine = a.LongLabel();

    a.plan = affine;
    const Label affineLoop = a.Here();
    if (!affine.immediate) EmitFetchAttributes(a);
    EmitTestW(a, false, toGeneral);
    const Label affineVertex = a.Here();
    EmitVertex(a, affineLoop, done, general.vertexSize);
    a.jmp(done);

    a.plan = general;
    a.Bind(toGeneral);
    a.fldcw(At(&ROUTINE_CONTROL_WORD));
    a.jmp(generalVertex);
    const Label generalLoop = a.Here();
    if (!general.immediate) EmitFetchAttributes(a);
    EmitTestW(a, true, toAffine);
    a.Bind(generalVertex);
    const SlowClipLabels slowClip = EmitVertex(a, generalLoop, done, general.vertexSize);
    a.jmp(done);
    a.Bind(toAffine);
    a.fldcw(At(&a.scratch.savedControlWord));
    a.jmp(affineVertex);
    return slowClip;
}

void EmitRoutine(Generator& a) {
    const RoutinePlan& plan = a.plan;
    const Label done = a.LongLabel();

    EmitPrologue(a);
    a.test(remaining, remaining);
    a.jle(done);

    SlowClipLabels slowClip;
    if (plan.affineWhereWIsOne) {
        slowClip = EmitLoopsByW(a, done);
    } else {
        const Label loop = a.Here();
        if (!plan.immediate) EmitFetchAttributes(a);
        slowClip = EmitVertex(a, loop, done, plan.vertexSize);
    }

    a.Bind(done);
    EmitEpilogue(a);
    if (plan.clipCodes && !plan.affine) EmitSlowClipBlock(a, slowClip);
}

}  // namespace
}  // namespace kestrel::x86

namespace kestrel {

size_t GenerateVertexRoutine(GLContext& ctx, const RoutinePlan& plan, std::span<uint8_t> buffer) {
    x86::Generator a(ctx, plan, buffer);
    x86::EmitRoutine(a);
    return a.ok() ? a.position() - buffer.data() : 0;
}

}  // namespace kestrel
