// Clamping and packing a colour, for fetched and for lit colours alike.
#include "vertexgen/generator.h"

namespace kestrel::x86 {

void EmitClampColor(Generator& a, int channels) {
    constexpr uint32_t MAXIMUM = FloatBits(COLOR_SCALE);
    for (int i = 0; i < channels; ++i) {
        const Label store = a.ShortLabel();
        a.mov(ebx, At(&a.scratch.color)[i]);
        a.cmp(ebx, MAXIMUM);
        a.jbe(store);  // as unsigned, a negative value is above the maximum too
        a.mov(ebx, MAXIMUM);
        a.jg(store);
        a.xor_(ebx, ebx);
        a.Bind(store);
        a.mov(field::frontColor[i], ebx);
    }
}

void EmitPackColor(Generator& a) {
    const Memory rounded = At(&a.scratch.vector[1]);
    if (!a.plan.alpha) a.xor_(ebx, ebx);
    for (int channel : {A, R, G, B}) {
        if (channel == A && !a.plan.alpha) continue;
        a.fld(field::frontColor[channel]);
        a.fadd(a.Constant(ROUNDING_BIAS));
        a.fstp(rounded);
        a.mov(bl, rounded);
        if (channel != B) a.shl(ebx, 8);
    }
    a.mov(field::packedColor, ebx);
}

}  // namespace kestrel::x86
