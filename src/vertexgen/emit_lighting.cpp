// Lighting inside a vertex routine, for the plain case: the front face, infinite lights and viewer.
// There is one block for each enabled light. Its vectors are in object space, so the normal is used
// as it was given.
//
// The sums live on the x87 stack: red, green and blue, or the diffuse and the specular sum, the
// first of them on top.
#include "vertexgen/generator.h"

namespace kestrel::x86 {
namespace {

// The LightRecord of the block that is running.
constexpr Register light = ecx;

constexpr Memory OBJECT_DIRECTION = At(light, offsetof(LightRecord, objectDirection));
constexpr Memory OBJECT_HALF_VECTOR = At(light, offsetof(LightRecord, objectHalfVector));
constexpr Memory FRONT_PRODUCTS = At(light, offsetof(LightRecord, products[FACE_FRONT]));

// What a light's diffuse or specular factor is multiplied by, and which sums take the products.
struct Term {
    Memory weights;
    int firstSum, sums;
};
struct Terms {
    Term diffuse, specular;
};

constexpr Terms RGBA_TERMS = {{FRONT_PRODUCTS.Plus(offsetof(LightProducts, diffuse)), 0, 3},
                              {FRONT_PRODUCTS.Plus(offsetof(LightProducts, specular)), 0, 3}};
constexpr Terms INDEX_TERMS = {{At(light, offsetof(LightRecord, diffuseLuminance)), 0, 1},
                               {At(light, offsetof(LightRecord, specularLuminance)), 1, 1}};

const Terms& TermsOf(const Generator& a) { return a.ctx.visual.rgba ? RGBA_TERMS : INDEX_TERMS; }

// Pushes them on the x87 stack, above the sums and in the same order.
void EmitProducts(Generator& a, Memory factor, const Term& term) {
    for (int i = term.sums; i--;) {
        a.fld(factor);
        a.fmul(term.weights[i]);
    }
}

void EmitAddProducts(Generator& a, const Term& term) {
    for (int i = 0; i < term.sums; ++i) a.faddp(st(term.sums + term.firstSum));
}

void EmitDrop(Generator& a, int values) {
    while (values--) a.fstp(st(0));
}

// Jumps to `dark`, with the diffuse products still on the x87 stack, when the light is behind the
// surface.
void EmitLight(Generator& a, const LightRecord& record, Label dark) {
    const Terms& terms = TermsOf(a);
    const ExponentLookup& table = a.ctx.materialDerived[FACE_FRONT].specular;
    const Memory temporary = At(&a.scratch.temporary);
    const Label inTable = a.ShortLabel(), noHighlight = a.ShortLabel();

    a.mov(light, AddressOf(&record));
    a.Dot(At(normal), OBJECT_DIRECTION, 3);
    a.fstp(temporary);
    EmitProducts(a, temporary, terms.diffuse);
    a.TestTemporary();
    a.jle(dark);
    EmitAddProducts(a, terms.diffuse);

    a.Dot(At(normal), OBJECT_HALF_VECTOR, 3);
    a.fsub(At(&table.start));
    a.fstp(temporary);
    a.TestTemporary();
    a.jle(noHighlight);
    a.fld(temporary);
    a.fmul(At(&table.scale));
    a.fistp(temporary);  // the nearest entry
    a.mov(ebx, temporary);
    a.cmp(ebx, EXPONENT_TABLE_SIZE);
    a.jb(inTable);  // unsigned: a value too large to convert comes out negative
    a.mov(ebx, EXPONENT_TABLE_SIZE - 1);
    a.Bind(inTable);
    // glMaterial replaces the table without a validation, so its address is not in the code.
    a.shl(ebx, FloorLog2(sizeof(float)));
    a.add(ebx, At(&table.entries));
    EmitProducts(a, At(ebx), terms.specular);
    EmitAddProducts(a, terms.specular);
    a.Bind(noHighlight);
}

void EmitLights(Generator& a) {
    for (const LightRecord* record = a.ctx.enabledLights; record; record = record->next) {
        const Label dark = a.LongLabel(), next = a.LongLabel();
        EmitLight(a, *record, dark);
        a.jmp(next);
        a.Bind(dark);
        EmitDrop(a, TermsOf(a).diffuse.sums);
        a.Bind(next);
    }
}

void EmitStartSums(Generator& a) {
    if (a.ctx.visual.rgba) {
        for (int channel : {B, G, R}) a.fld(At(&a.ctx.frontAmbientSum)[channel]);
    } else {
        a.fld(a.Constant(0));
        a.fld(st(0));
    }
}

void EmitColorResult(Generator& a) {
    for (int channel : {R, G, B}) a.fstp(At(&a.scratch.color)[channel]);
    EmitClampColor(a, 3);
}

// ambient + (1 - s) * d * diffuse range + s * specular range, with s at most 1 and the result at
// most the specular index.
void EmitIndexResult(Generator& a) {
    const MaterialParams& params = a.ctx.state.lighting.material[FACE_FRONT];
    const MaterialDerived& material = a.ctx.materialDerived[FACE_FRONT];
    const Memory d = At(&a.scratch.diffuseSum), s = At(&a.scratch.specularSum);
    const Memory excess = At(&a.scratch.indexExcess);
    const Label saturated = a.ShortLabel(), done = a.ShortLabel();

    a.fstp(d);
    a.fstp(s);
    a.cmp(s, FLOAT_ONE);
    a.jge(saturated);
    a.fld(a.Constant(1));
    a.fsub(s);
    a.fmul(d);
    a.fmul(At(&material.diffuseIndexRange));
    a.fld(s);
    a.fmul(At(&material.specularIndexRange));
    a.faddp(st(1));
    a.fadd(At(&params.ambientIndex));
    a.fst(field::frontColor);
    a.fsub(At(&params.specularIndex));
    a.fstp(excess);
    a.cmp(excess, 0);
    a.jle(done);
    a.Bind(saturated);
    a.CopyWords(field::frontColor, At(&params.specularIndex), 1);
    a.Bind(done);
}

// For when the only light is behind the surface.
void EmitDarkResult(Generator& a) {
    const GLContext& ctx = a.ctx;
    if (ctx.visual.rgba)
        a.CopyWords(field::frontColor, At(&ctx.frontSceneColor), 3);
    else
        a.CopyWords(field::frontColor, At(&ctx.state.lighting.material[FACE_FRONT].ambientIndex),
                    1);
    const auto& [diffuse, specular] = TermsOf(a);
    EmitDrop(a, diffuse.sums + specular.firstSum + specular.sums);
}

}  // namespace

void EmitLighting(Generator& a) {
    const bool rgba = a.ctx.visual.rgba;
    const LightRecord* first = a.ctx.enabledLights;
    const bool singleLight = first && !first->next;
    const Label dark = a.LongLabel(), stored = a.LongLabel();

    a.push(ebx);
    if (a.plan.alpha) a.push(edx);
    EmitStartSums(a);
    singleLight ? EmitLight(a, *first, dark) : EmitLights(a);
    rgba ? EmitColorResult(a) : EmitIndexResult(a);
    if (singleLight) {
        a.jmp(stored);
        a.Bind(dark);
        EmitDarkResult(a);
        a.Bind(stored);
    }

    if (rgba && a.plan.alpha) {
        a.mov(edx, At(&a.ctx.materialDerived[FACE_FRONT].alpha));
        a.mov(field::frontColor[A], edx);
    }
    if (rgba) EmitPackColor(a);
    if (a.plan.alpha) a.pop(edx);
    a.pop(ebx);
}

}  // namespace kestrel::x86
