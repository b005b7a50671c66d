// The named-object manager: maps the 32-bit names of display lists and of textures to
// reference-counted objects, and hands out runs of free names.
//
// Contexts that share a name space may look names up in it at the same time. Nothing guards a
// change of the names: the application keeps its other threads out meanwhile.
#pragma once

#include <GL/gl.h>

#include <atomic>
#include <cstdint>

namespace kestrel {

struct GLContext;
struct NameSpace;

// The base of every managed object. A name holds one reference, and so does each lookup.
struct NamedObject {
    std::atomic<int32_t> refcount;
};

struct NamedObjectType {
    // Stands for a name without an object; may be null. Lookups take references to it, names do
    // not.
    NamedObject* emptyObject;
    // Drops one reference, and frees the object with the last.
    void (*release)(GLContext&, NamedObject&);
};

// Null when there is no memory. No error is recorded, as the context is not current yet.
NameSpace* CreateNameSpace(GLContext& ctx, const NamedObjectType& type);
void DestroyNameSpace(GLContext& ctx, NameSpace* space);

// Drops a context's reference, if it has one, and clears the pointer. The last destroys the space.
void ReleaseNameSpace(GLContext& ctx, NameSpace*& space);

// Gives up `space` for a reference to `source`, unless they are the same. Under the driver mutex,
// while no other thread can be looking names up in `space`.
void AdoptNameSpace(GLContext& ctx, NameSpace*& space, NameSpace& source);

// Whether a second context has used the space at any time: also when it is the only one left.
bool IsNameSpaceShared(const NameSpace& space);

// With one more reference. A name without an object gives null or the empty object.
NamedObject* LookupNamedObject(NameSpace& space, GLuint name);
void ReleaseNamedObject(GLContext& ctx, NameSpace& space, NamedObject& object);
void ReleaseNamedObjects(GLContext& ctx, NameSpace& space, int count, NamedObject* const* objects);

// Looks up `base` plus each of `count` elements of a glCallLists type. A name without an object
// gives the empty object, which the kind must have.
void TranslateCallListsNames(NameSpace& space, int count, GLenum type, GLuint base,
                             const void* data, NamedObject** objects);

// Releases the name's old object and leaves `object` with the name's reference alone. False, having
// recorded GL_OUT_OF_MEMORY and changed nothing, when there is no memory.
bool BindNamedObject(GLContext& ctx, NameSpace& space, GLuint name, NamedObject& object);

// The first of `count` consecutive names, at least one, that were free. 0 when there is no such
// run, or no memory, which is recorded.
GLuint ReserveNames(GLContext& ctx, NameSpace& space, GLuint count);
void GenerateNames(GLContext& ctx, NameSpace& space, GLsizei count, GLuint* names);

bool IsNameReserved(const NameSpace& space, GLuint name);

// Frees the names and releases their objects. A run that would pass the last name ends there.
void DeleteNames(GLContext& ctx, NameSpace& space, GLuint first, GLuint count);

}  // namespace kestrel
