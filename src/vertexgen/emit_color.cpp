// Clamping and packing a colour, for fetched and for lit colours alike.
#include "vertexgen/generator.h"

namespace kestrel::x86 {

void EmitClampColor(Generator& a, int channels) {
    constexpr uint32_t MAXIMUM = FloatBits(COLOR_SCALE);
    constexpr Register CHANNEL[] = {eax, ecx, ebx, edx};
    for (int i = 0; i < channels; ++i) a.mov(CHANNEL[i], At(&a.scratch.color)[i]);
    for (int i = 0; i < channels; ++i) {
        const Label store = a.ShortLabel();
        a.cmp(CHANNEL[i], MAXIMUM);
        a.jb(store);  // as unsigned, a negative value is above the maximum too
        a.mov(CHANNEL[i], MAXIMUM);
        a.jge(store);
        a.xor_(CHANNEL[i], CHANNEL[i]);
        a.Bind(store);
        a.mov(field::frontColor[i], CHANNEL[i]);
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
