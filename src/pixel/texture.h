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
// Gives the object bound to a target the parameters and priority of `wanted`, as glTexParameter
// would. An object bound in another context keeps what it has where they differ: `wanted` then
// takes the object's, and the result is false.
bool RestoreTextureParameters(GLContext& ctx, TextureTarget target, TextureTargetState& wanted);
// A push keeps the priorities of the bound objects, which the working copy does not follow.
void SaveTexturePriorities(GLContext& ctx, TextureAttribs& saved);

bool IsTextureComplete(GLContext& ctx, TextureObject& object);
// The object whose palette an index texture takes in this context: its shared palette's while
// GL_SHARED_TEXTURE_PALETTE_EXT is enabled there, else the texture's own.
TextureObject& PaletteOwner(GLContext& ctx, TextureObject& object);

// The storage for a requested internal format; null when it is none.
const TextureStorageFormat* ChooseTextureStorageFormat(GLenum requested, GLenum& baseFormat);

// The values that a parameter takes; -1 for a name that is none of the command's.
int TexParameterfValueCount(GLenum pname);
int TexEnvfValueCount(GLenum pname);
int TexGenfValueCount(GLenum pname);
inline constexpr auto& TexParameteriValueCount = TexParameterfValueCount;
inline constexpr auto& TexEnviValueCount = TexEnvfValueCount;
inline constexpr auto& TexGeniValueCount = TexGenfValueCount;
inline constexpr auto& TexGendValueCount = TexGenfValueCount;

// The image commands as a display list runs them: the image is tightly packed.
void APIENTRY ExecTexImage1D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                             GLint border, GLenum format, GLenum type, const GLvoid* pixels);
void APIENTRY ExecTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                             GLsizei height, GLint border, GLenum format, GLenum type,
                             const GLvoid* pixels);
void APIENTRY ExecTexSubImage1D(GLenum target, GLint level, GLint xOffset, GLsizei width,
                                GLenum format, GLenum type, const GLvoid* pixels);
void APIENTRY ExecTexSubImage2D(GLenum target, GLint level, GLint xOffset, GLint yOffset,
                                GLsizei width, GLsizei height, GLenum format, GLenum type,
                                const GLvoid* pixels);
void APIENTRY ExecColorTable(GLenum target, GLenum internalFormat, GLsizei width, GLenum format,
                             GLenum type, const GLvoid* table);
void APIENTRY ExecColorSubTable(GLenum target, GLsizei start, GLsizei count, GLenum format,
                                GLenum type, const GLvoid* data);

// The bytes that glTexImage reads of an image in a qztc format: one level, or the chain that a
// negative level stands for. 0 for arguments that it refuses.
size_t QztcChainSize(int level, int width, int height);

// GL_NO_ERROR, or the error that the command raises.
GLenum CheckColorTableArgs(GLenum target, GLenum internalFormat, int width, GLenum format,
                           GLenum type);
GLenum CheckColorSubTableArgs(GLenum target, int start, int count, GLenum format, GLenum type);

// The chip's side: DeviceProcs::setupTextureDevice, and the end of all residency in the process.
bool InitTextureDevice(GLContext& ctx);
void EvictAllTextures(GLContext& ctx);

}  // namespace kestrel
