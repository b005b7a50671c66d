// What lighting derives from the light and material parameters, ahead of any vertex.
#pragma once

namespace kestrel {

struct LightingState {};

}  // namespace kestrel
