// What the other folders may ask of lighting.
#pragma once

#include "core/context.h"

namespace kestrel {

// What a material command changed.
enum : uint32_t {
    MATERIAL_AMBIENT = 0x1,
    MATERIAL_DIFFUSE = 0x2,
    MATERIAL_SPECULAR = 0x4,
    MATERIAL_EMISSION = 0x8,
    MATERIAL_SHININESS = 0x10,
    MATERIAL_INDEXES = 0x20,
    MATERIAL_ALL = 0x3F,
};

// At creation and destruction.
bool CreateExponentTableCache(GLContext& ctx);
void FreeExponentTableCache(GLContext& ctx);

// The table of x^exponent, with one reference for the caller; null when there is no memory.
ExponentTable* AcquireExponentTable(GLContext& ctx, float exponent);
// Any context may release a table, and a null one.
void ReleaseExponentTable(GLContext& ctx, ExponentTable* table);
// Makes `lookup` hold a reference of its own to `table` in place of the table that it held.
void ShareExponentTable(GLContext& ctx, ExponentLookup& lookup, ExponentTable& table);

void ValidateLighting(GLContext& ctx);
void PickColorMaterialProcs(GLContext& ctx);
void UpdateMaterialProducts(GLContext& ctx, uint32_t frontChanges, uint32_t backChanges);
void TransformLightsToObject(GLContext& ctx);

// Whether the vertex routines may light the front face themselves, in object space. Wherever they
// may, completion lights as they do, so that a vertex has one colour by every road.
bool LightsInObjectSpace(const GLContext& ctx);

// Derives the scaled and the packed form of the current colour.
void RefreshCurrentColor(GLContext& ctx);

}  // namespace kestrel
