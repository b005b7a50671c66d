// The vertex routine compiler's areas in a context.
#pragma once

namespace kestrel {

struct VertexgenState {};

}  // namespace kestrel
