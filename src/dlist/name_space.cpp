// Binds, reserves and deletes names. Names are held as ranges, and only the ranges around names
// that have objects carry arrays.
#include "dlist/name_space.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "core/protocol.h"
#include "dlist/name_space_tree.h"

namespace kestrel {
namespace {

constexpr GLuint WINDOW_NAMES = 16;  // the array that a bind carves out of a reserved range
constexpr GLuint MAX_ARRAY_NAMES = 1024;

NameRange* FindRange(const NameSpace& space, GLuint name) {
    NameRange* range = FindNearestRange(space, name);
    return range && range->contains(name) ? range : nullptr;
}

NameRange* LowestRange(const NameSpace& space) { return FindNearestRange(space, 0); }

size_t NameCount(const NameRange& range) { return range.last - range.first + 1; }

NamedObject** Slot(const NameRange& range, GLuint name) {
    return range.objects + (name - range.first);
}

NamedObject** NewArray(GLContext& ctx, const NameSpace& space, size_t count) {
    NamedObject** objects = Allocate<NamedObject*>(ctx, count);
    if (objects) std::fill_n(objects, count, space.type->emptyObject);
    return objects;
}

// The array stays as it was when this fails.
bool ResizeArray(GLContext& ctx, NameRange& range, size_t count) {
    void* resized = ctx.os.realloc(&ctx, range.objects, count * sizeof *range.objects);
    if (resized) range.objects = static_cast<NamedObject**>(resized);
    return resized;
}

void ReleaseSlots(GLContext& ctx, NameSpace& space, NameRange& range, GLuint first, GLuint last) {
    if (!range.objects) return;
    for (NamedObject** slot = Slot(range, first); slot <= Slot(range, last); ++slot) {
        if (*slot != space.type->emptyObject) space.type->release(ctx, **slot);
        *slot = space.type->emptyObject;
    }
}

void JoinRanges(GLContext& ctx, NameSpace& space, NameRange* lower, NameRange* upper) {
    if (!lower || !upper || lower->last + 1 != upper->first) return;
    if (!lower->objects != !upper->objects) return;
    const GLuint last = upper->last;
    if (lower->objects) {
        const size_t count = NameCount(*lower) + NameCount(*upper);
        if (count > MAX_ARRAY_NAMES || !ResizeArray(ctx, *lower, count)) return;
        std::copy_n(upper->objects, NameCount(*upper), Slot(*lower, upper->first));
    }
    RemoveNameRange(ctx, space, *upper);
    SetRangeLast(*lower, last);
}

// `range` may be gone afterwards.
void MergeAdjacentRanges(GLContext& ctx, NameSpace& space, NameRange& range) {
    JoinRanges(ctx, space, &range, NextRange(range));
    JoinRanges(ctx, space, PreviousRange(range), &range);
}

// Ends the range at `lowerLast`, and returns a new one, without array, from `upperFirst` on.
NameRange& CutRange(GLContext& ctx, NameSpace& space, NameRange& range, GLuint lowerLast,
                    GLuint upperFirst) {
    const GLuint last = range.last;
    SetRangeLast(range, lowerLast);
    return InsertNameRange(ctx, space, &range, upperFirst, last);
}

// Gives the names around a reserved one an array, and takes in any stub that would be left over.
NameRange* OpenWindow(GLContext& ctx, NameSpace& space, NameRange& reserved, GLuint name) {
    GLuint first = name - Min(WINDOW_NAMES / 2, name - reserved.first);
    GLuint last = first + Min(WINDOW_NAMES - 1, reserved.last - first);
    if (first - reserved.first < WINDOW_NAMES) first = reserved.first;
    if (reserved.last - last < WINDOW_NAMES) last = reserved.last;

    NamedObject** objects = NewArray(ctx, space, last - first + 1);
    if (!objects) return nullptr;
    NameRange& window =
        first == reserved.first ? reserved : CutRange(ctx, space, reserved, first - 1, first);
    if (last != window.last) CutRange(ctx, space, window, last, last + 1);
    window.objects = objects;
    return &window;
}

NameRange* AddSingleName(GLContext& ctx, NameSpace& space, GLuint name) {
    NamedObject** objects = NewArray(ctx, space, 1);
    if (!objects) return nullptr;
    NameRange& range = InsertNameRange(ctx, space, FindNearestRange(space, name), name, name);
    range.objects = objects;
    return &range;
}

// Takes the names from `first` to `last` out of the middle of a range.
void DeleteInside(GLContext& ctx, NameSpace& space, NameRange& range, GLuint first, GLuint last) {
    if (!RefillNameSpares(ctx, space)) return RecordError(GL_OUT_OF_MEMORY);
    NamedObject** upperObjects = nullptr;
    if (range.objects) {
        upperObjects = NewArray(ctx, space, range.last - last);
        if (!upperObjects) return RecordError(GL_OUT_OF_MEMORY);
        std::copy_n(Slot(range, last + 1), range.last - last, upperObjects);
    }
    CutRange(ctx, space, range, first - 1, last + 1).objects = upperObjects;
    if (range.objects) ResizeArray(ctx, range, NameCount(range));
}

void DeleteFromRange(GLContext& ctx, NameSpace& space, NameRange& range, GLuint first,
                     GLuint last) {
    ReleaseSlots(ctx, space, range, first, last);
    if (first == range.first && last == range.last) return RemoveNameRange(ctx, space, range);
    if (first != range.first && last != range.last)
        return DeleteInside(ctx, space, range, first, last);

    if (last == range.last) {
        SetRangeLast(range, first - 1);
    } else {
        if (range.objects) std::copy_n(Slot(range, last + 1), range.last - last, range.objects);
        range.first = last + 1;
    }
    if (range.objects) ResizeArray(ctx, range, NameCount(range));
}

// An element of a glCallLists array that is stored with its highest byte first.
template <int Size>
struct HighByteFirst {
    uint8_t bytes[Size];
};

// What an element adds to the list base; none when it names no list.
template <class Element>
std::optional<GLuint> NameOffset(Element element) {
    return GLuint(element);
}

// The nearest integer, ties to even. Beyond the offsets that the 32-bit types give, -2^31 to
// 2^32 - 1, and for a NaN, there is none.
std::optional<GLuint> NameOffset(GLfloat element) {
    constexpr float LOWEST = -2147483648.0f, BEYOND = 4294967296.0f;
    constexpr float HALVES = 4194304.0f;  // 2^22: from here on only whole numbers and halves
    if (!(element >= LOWEST && element < BEYOND)) return std::nullopt;
    if (element > -HALVES && element < HALVES) return GLuint(RoundToInt(element));
    const int64_t whole = int64_t(element);  // exact, toward zero
    const bool oddHalf = float(whole) != element && (whole & 1);
    return GLuint(oddHalf ? whole + (element < 0 ? -1 : 1) : whole);
}

template <int Size>
std::optional<GLuint> NameOffset(HighByteFirst<Size> element) {
    GLuint offset = 0;
    for (const uint8_t byte : element.bytes) offset = offset << 8 | byte;
    return offset;
}

template <class Element>
void TranslateNames(NameSpace& space, int count, GLuint base, const void* data,
                    NamedObject** objects) {
    const NameRange* range = nullptr;
    for (int i = 0; i < count; ++i) {
        Element element;
        std::memcpy(&element, static_cast<const uint8_t*>(data) + i * sizeof element,
                    sizeof element);
        objects[i] = space.type->emptyObject;
        if (const std::optional<GLuint> offset = NameOffset(element)) {
            const GLuint name = base + *offset;
            if (!range || !range->contains(name)) range = FindRange(space, name);
            if (range && range->objects) objects[i] = *Slot(*range, name);
        }
        ++objects[i]->refcount;
    }
}

// From GL_BYTE on.
constexpr decltype(&TranslateNames<GLbyte>) NAME_TRANSLATORS[] = {
    TranslateNames<GLbyte>,
    TranslateNames<GLubyte>,
    TranslateNames<GLshort>,
    TranslateNames<GLushort>,
    TranslateNames<GLint>,
    TranslateNames<GLuint>,
    TranslateNames<GLfloat>,
    TranslateNames<HighByteFirst<2>>,
    TranslateNames<HighByteFirst<3>>,
    TranslateNames<HighByteFirst<4>>,
};
static_assert(std::size(NAME_TRANSLATORS) == GL_4_BYTES - GL_BYTE + 1);

}  // namespace

NameSpace* CreateNameSpace(GLContext& ctx, const NamedObjectType& type) {
    NameSpace* space = Allocate<NameSpace>(ctx);
    if (!space) return nullptr;
    space->refcount = 1;
    space->type = &type;
    RefillNameSpares(ctx, *space);  // the first change tries again for any that are missing
    return space;
}

void DestroyNameSpace(GLContext& ctx, NameSpace* space) {
    for (NameRange* range = LowestRange(*space); range; range = NextRange(*range))
        ReleaseSlots(ctx, *space, *range, range->first, range->last);
    FreeNameTree(ctx, *space);
    Free(ctx, space);
}

void ReleaseNameSpace(GLContext& ctx, NameSpace*& space) {
    if (space && --space->refcount == 0) DestroyNameSpace(ctx, space);
    space = nullptr;
}

void AdoptNameSpace(GLContext& ctx, NameSpace*& space, NameSpace& source) {
    if (space == &source) return;
    ++source.refcount;
    source.shared = true;
    ReleaseNameSpace(ctx, space);
    space = &source;
}

bool IsNameSpaceShared(const NameSpace& space) { return space.shared; }

NamedObject* LookupNamedObject(NameSpace& space, GLuint name) {
    const NameRange* range = FindRange(space, name);
    NamedObject* object = range && range->objects ? *Slot(*range, name) : nullptr;
    if (object) ++object->refcount;
    return object;
}

void ReleaseNamedObject(GLContext& ctx, NameSpace& space, NamedObject& object) {
    space.type->release(ctx, object);
}

void ReleaseNamedObjects(GLContext& ctx, NameSpace& space, int count, NamedObject* const* objects) {
    for (int i = 0; i < count; ++i) ReleaseNamedObject(ctx, space, *objects[i]);
}

void TranslateCallListsNames(NameSpace& space, int count, GLenum type, GLuint base,
                             const void* data, NamedObject** objects) {
    NAME_TRANSLATORS[type - GL_BYTE](space, count, base, data, objects);
}

bool BindNamedObject(GLContext& ctx, NameSpace& space, GLuint name, NamedObject& object) {
    NameRange* range = FindRange(space, name);
    const bool needsArray = !range || !range->objects;
    if (needsArray) {
        if (!RefillNameSpares(ctx, space))
            range = nullptr;
        else
            range = range ? OpenWindow(ctx, space, *range, name) : AddSingleName(ctx, space, name);
        if (!range) {
            RecordError(GL_OUT_OF_MEMORY);
            return false;
        }
    }
    ReleaseSlots(ctx, space, *range, name, name);
    object.refcount = 1;
    *Slot(*range, name) = &object;
    if (needsArray) MergeAdjacentRanges(ctx, space, *range);
    return true;
}

GLuint ReserveNames(GLContext& ctx, NameSpace& space, GLuint count) {
    if (!RefillNameSpares(ctx, space)) {
        RecordError(GL_OUT_OF_MEMORY);
        return 0;
    }

    NameRange* range = LowestRange(space);
    if (!range || range->first > count) {
        if (range && !range->objects) return range->first -= count;
        return InsertNameRange(ctx, space, range, 1, count).first;
    }

    NameRange* next = NextRange(*range);
    for (; next && next->first - range->last <= count; next = NextRange(*range)) range = next;
    if (count > LAST_NAME - range->last) return 0;

    const GLuint first = range->last + 1;
    const GLuint last = range->last + count;
    if (!range->objects) {
        SetRangeLast(*range, last);
        JoinRanges(ctx, space, range, next);
    } else if (next && !next->objects && next->first == last + 1) {
        next->first = first;
    } else {
        InsertNameRange(ctx, space, range, first, last);
    }
    return first;
}

void GenerateNames(GLContext& ctx, NameSpace& space, GLsizei count, GLuint* names) {
    if (!names || count < 1) return;
    const GLuint first = ReserveNames(ctx, space, count);
    if (first == 0) return;
    for (GLsizei i = 0; i < count; ++i) names[i] = first + i;
}

bool IsNameReserved(const NameSpace& space, GLuint name) { return FindRange(space, name); }

void DeleteNames(GLContext& ctx, NameSpace& space, GLuint first, GLuint count) {
    if (count == 0) return;
    const GLuint last = first + Min(count - 1, LAST_NAME - first);
    NameRange* range = FindNearestRange(space, first);
    while (range && range->first <= last && range->last >= first) {
        NameRange* next = NextRange(*range);
        DeleteFromRange(ctx, space, *range, Max(first, range->first), Min(last, range->last));
        range = next;
    }
}

}  // namespace kestrel
