// What lighting derives from the light and material parameters, ahead of any vertex. Generated
// routines read these records by address. Colours are in the colour scale.
#pragma once

#include "core/limits.h"
#include "core/vertex.h"

namespace kestrel {

struct ExponentTableCache;
struct LightParams;

inline constexpr int EXPONENT_TABLE_SIZE = 256;

// x^exponent for x from `start`, below which it counts as 0, to 1.
struct ExponentTable {
    int32_t references;
    float start;
    float scale;  // entries for each unit of x
    float exponent;
    float entries[EXPONENT_TABLE_SIZE];
};
static_assert(sizeof(ExponentTable) == 1040);

// A reference to a table, with what a look-up needs. Usable from the context's creation on: until
// it is given a table, it answers 1.
struct ExponentLookup {
    const float* entries;
    float start;
    float scale;
    ExponentTable* table;
};

// A light's colours times a material's.
struct LightProducts {
    Color ambient, diffuse, specular;
};

struct LightRecord {
    // What generated code reads comes first, within reach of one-byte displacements.
    // The object-space vectors give the same dot products with untransformed normals.
    Vec4 objectDirection, objectHalfVector;
    float diffuseLuminance, specularLuminance;  // colour-index mode; 1 for white
    LightProducts products[2];                  // by Face

    Vec4 eyeDirection, eyeHalfVector;  // unit length; not kept for a light on the general path
    Vec4 eyePosition;
    float constantAttenuation, linearAttenuation, quadraticAttenuation;
    float inverseConstantAttenuation;
    Vec3 spotDirection;
    float cosCutoff;
    ExponentLookup spot;
    bool isSpot;
    bool needsGeneralPath;  // a local viewer, a spot, or a light at a finite position

    const LightParams* params;
    LightRecord* next;
};

struct MaterialDerived {
    Color baseColor;  // the emission, and the light model's ambient light reflected
    ExponentLookup specular;
    float alpha;
    float diffuseIndexRange, specularIndexRange;  // above the ambient index
    const float* indexOffsetSource;
};

struct LightingState {
    LightRecord lightRecords[MAX_LIGHTS];
    LightRecord* enabledLights;          // in the order of their numbers
    MaterialDerived materialDerived[2];  // by Face
    Color frontAmbientSum;               // what the lights' diffuse and specular terms add to
    Color frontSceneColor;               // the same clamped: the colour where no light strikes
    // Lighting is on, no light needs the general path and no index is shifted or offset.
    bool plainLighting;
    Face colorMaterialTarget;
    ExponentTableCache* exponentTables;
};

}  // namespace kestrel
