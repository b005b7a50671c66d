// The inside of a name space: ranges of names, kept in order as the leaves of a 2-3 tree.
//
// Once RefillNameSpares has succeeded, no step of one change can fail for lack of a node or a
// range.
#pragma once

#include "dlist/name_space.h"

namespace kestrel {

struct NameTreeNode;

struct NameTreeEntry {
    NameTreeEntry* parent;  // a node; for a spare record, the next spare
};

struct NameTreeNode : NameTreeEntry {
    // The last names below the first and the second child. Without a third child `hi` is the last
    // name of all, so that no search can choose it.
    GLuint lo, hi;
    NameTreeEntry* children[3];
};

struct NameRange : NameTreeEntry {
    GLuint first, last;
    NamedObject** objects;  // one for each name; null while the names are only reserved

    bool contains(GLuint name) const { return name >= first && name <= last; }
};

struct SpareRecords {
    NameTreeEntry* first;
    int count;
};

struct NameSpace {
    NameTreeEntry* root;
    int depth;         // levels of nodes above the ranges
    int32_t refcount;  // the contexts that use it; changed under the driver mutex
    bool shared;       // once a second context used it; each keeps it until it is deleted
    const NamedObjectType* type;
    SpareRecords spareNodes, spareRanges;
};

inline constexpr GLuint LAST_NAME = 0xFFFFFFFF;

// The lowest range that ends at or above `name`, else the highest; null in an empty tree.
inline NameRange* FindNearestRange(const NameSpace& space, GLuint name) {
    NameTreeEntry* entry = space.root;
    for (int level = space.depth; level > 0; --level) {
        const auto* node = static_cast<NameTreeNode*>(entry);
        entry = node->children[(name > node->lo) + (name > node->hi)];
    }
    return static_cast<NameRange*>(entry);
}

// Null at the end of the tree.
NameRange* NextRange(const NameRange& range);
NameRange* PreviousRange(const NameRange& range);

bool RefillNameSpares(GLContext& ctx, NameSpace& space);

// Makes a range and puts it next to `neighbor`, which is null only in an empty tree.
NameRange& InsertNameRange(GLContext& ctx, NameSpace& space, NameRange* neighbor, GLuint first,
                           GLuint last);

// Frees the range with its array, but releases no object.
void RemoveNameRange(GLContext& ctx, NameSpace& space, NameRange& range);

// Moves a range's end, which must keep it in order.
void SetRangeLast(NameRange& range, GLuint last);

// Frees every record, spares included.
void FreeNameTree(GLContext& ctx, NameSpace& space);

}  // namespace kestrel
