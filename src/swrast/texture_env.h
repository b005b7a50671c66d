// The texture environment: how a texel changes a fragment's colour.
#pragma once

#include "core/context.h"

namespace kestrel {

using TextureEnvProc = void (*)(GLContext&, Color&, const Texel&);

// `format` is that of the texels as they are sampled: a palette's own on an RGBA visual. The pair
// is one that IsTextureComplete accepts.
TextureEnvProc ChooseTextureEnv(GLenum mode, GLenum format);

}  // namespace kestrel
