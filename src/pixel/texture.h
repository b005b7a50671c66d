// What the other folders may ask of the texture code.
#pragma once

#include "pixel/texture_object.h"

namespace kestrel {

// At creation and destruction.
bool InitTextureState(GLContext& ctx);
void FreeTextureState(GLContext& ctx);

// At the first bind.
void InstallTextureProcs(GLContext& ctx);
void SetTextureDefaults(GLContext& ctx);

void ShareTextureNames(GLContext& adopter, GLContext& source);

// Null for a target that is none of the five.
TextureObject* BoundTextureObject(GLContext& ctx, GLenum target);
void BindTextureObject(GLContext& ctx, TextureTarget target, GLuint name);

bool IsTextureComplete(GLContext& ctx, TextureObject& object);

// The storage for a requested internal format; null when it is none.
const TextureStorageFormat* ChooseTextureStorageFormat(GLenum requested, GLenum& baseFormat);

// The chip's side: DeviceProcs::setupTextureDevice, and the end of all residency in the process.
bool InitTextureDevice(GLContext& ctx);
void EvictAllTextures(GLContext& ctx);

}  // namespace kestrel
