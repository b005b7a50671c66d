// Keeps the 2-3 tree of name ranges balanced. An entry's height is its distance from the ranges.
#include "dlist/name_space_tree.h"

#include <algorithm>

#include "core/protocol.h"

namespace kestrel {
namespace {

constexpr int MIN_SPARE_NODES = 16;
constexpr int SPARE_RANGES = 3;
constexpr int MAX_CHILDREN = 3;

NameTreeNode* AsNode(NameTreeEntry* entry) { return static_cast<NameTreeNode*>(entry); }

int ChildCount(const NameTreeNode& node) { return node.children[2] ? 3 : 2; }

int IndexInParent(const NameTreeEntry& entry) {
    NameTreeEntry* const* children = AsNode(entry.parent)->children;
    return int(std::find(children, children + MAX_CHILDREN, &entry) - children);
}

// The children of one or two nodes, while they are being rearranged.
struct Children {
    NameTreeEntry* entries[MAX_CHILDREN + 1];
    int count;

    explicit Children(const NameTreeNode& node) : count(ChildCount(node)) {
        std::copy_n(node.children, count, entries);
    }
    void Insert(int index, NameTreeEntry* entry) {
        for (int i = count++; i > index; --i) entries[i] = entries[i - 1];
        entries[index] = entry;
    }
    void Erase(int index) {
        --count;
        for (int i = index; i < count; ++i) entries[i] = entries[i + 1];
    }
};

NameRange* EdgeRange(NameTreeEntry* entry, int height, bool highest) {
    for (; height > 0; --height)
        entry = AsNode(entry)->children[highest ? ChildCount(*AsNode(entry)) - 1 : 0];
    return static_cast<NameRange*>(entry);
}

NameRange* AdjacentRange(const NameRange& range, int step) {
    int height = 0;
    for (const NameTreeEntry* entry = &range; entry->parent; entry = entry->parent, ++height) {
        const NameTreeNode& parent = *AsNode(entry->parent);
        const int index = IndexInParent(*entry) + step;
        if (index >= 0 && index < ChildCount(parent))
            return EdgeRange(parent.children[index], height, step < 0);
    }
    return nullptr;
}

void RefreshKeys(NameTreeNode& node, int height) {
    node.lo = EdgeRange(node.children[0], height - 1, true)->last;
    node.hi = node.children[2] ? EdgeRange(node.children[1], height - 1, true)->last : LAST_NAME;
}

void RefreshKeysAbove(const NameTreeEntry& entry, int height) {
    for (NameTreeEntry* above = entry.parent; above; above = above->parent)
        RefreshKeys(*AsNode(above), ++height);
}

void SetChildren(NameTreeNode& node, int height, NameTreeEntry* const* entries, int count) {
    node.children[2] = nullptr;
    for (int i = 0; i < count; ++i) {
        node.children[i] = entries[i];
        entries[i]->parent = &node;
    }
    RefreshKeys(node, height);
}

template <class Record>
bool Refill(GLContext& ctx, SpareRecords& spares, int count) {
    for (; spares.count < count; ++spares.count) {
        Record* record = Allocate<Record>(ctx);
        if (!record) return false;
        record->parent = spares.first;
        spares.first = record;
    }
    return true;
}

NameTreeEntry* TakeSpare(SpareRecords& spares) {
    NameTreeEntry* spare = spares.first;
    spares.first = spare->parent;
    --spares.count;
    spare->parent = nullptr;
    return spare;
}

template <class Record>
Record& NewRecord(GLContext& ctx, SpareRecords& spares) {
    Record* record = Allocate<Record>(ctx);
    return record ? *record : *static_cast<Record*>(TakeSpare(spares));
}

// Puts `entry` before or after `sibling`, splitting the nodes above as far as they are full.
void InsertBeside(GLContext& ctx, NameSpace& space, NameTreeEntry& sibling, NameTreeEntry& entry,
                  bool after, int height) {
    if (!sibling.parent) {
        auto& root = NewRecord<NameTreeNode>(ctx, space.spareNodes);
        NameTreeEntry* const pair[] = {after ? &sibling : &entry, after ? &entry : &sibling};
        SetChildren(root, ++space.depth, pair, 2);
        space.root = &root;
        return;
    }

    NameTreeNode& parent = *AsNode(sibling.parent);
    Children children(parent);
    children.Insert(IndexInParent(sibling) + after, &entry);
    if (children.count <= MAX_CHILDREN) {
        SetChildren(parent, height + 1, children.entries, children.count);
        return RefreshKeysAbove(parent, height + 1);
    }
    auto& upper = NewRecord<NameTreeNode>(ctx, space.spareNodes);
    SetChildren(parent, height + 1, children.entries, 2);
    SetChildren(upper, height + 1, children.entries + 2, 2);
    InsertBeside(ctx, space, parent, upper, true, height + 1);
}

// Takes `entry` out of the tree. A node left with one child borrows from a sibling or joins it.
void Unlink(GLContext& ctx, NameSpace& space, NameTreeEntry& entry, int height) {
    NameTreeNode* parent = AsNode(entry.parent);
    if (!parent) {
        space.root = nullptr;
        return;
    }

    Children children(*parent);
    children.Erase(IndexInParent(entry));
    if (children.count > 1) {
        SetChildren(*parent, height + 1, children.entries, children.count);
        return RefreshKeysAbove(*parent, height + 1);
    }

    NameTreeEntry* orphan = children.entries[0];
    if (!parent->parent) {
        orphan->parent = nullptr;
        space.root = orphan;
        --space.depth;
        return Free(ctx, parent);
    }

    const int index = IndexInParent(*parent);
    const bool siblingIsLower = index > 0;
    NameTreeNode& sibling = *AsNode(AsNode(parent->parent)->children[index > 0 ? index - 1 : 1]);
    Children joined(sibling);
    joined.Insert(siblingIsLower ? joined.count : 0, orphan);
    if (joined.count > MAX_CHILDREN) {
        SetChildren(siblingIsLower ? sibling : *parent, height + 1, joined.entries, 2);
        SetChildren(siblingIsLower ? *parent : sibling, height + 1, joined.entries + 2, 2);
        return RefreshKeysAbove(*parent, height + 1);
    }
    SetChildren(sibling, height + 1, joined.entries, joined.count);
    Unlink(ctx, space, *parent, height + 1);
    Free(ctx, parent);
}

void FreeSubtree(GLContext& ctx, NameTreeEntry* entry, int height) {
    if (height == 0)
        Free(ctx, static_cast<NameRange*>(entry)->objects);
    else
        for (int i = ChildCount(*AsNode(entry)); i-- > 0;)
            FreeSubtree(ctx, AsNode(entry)->children[i], height - 1);
    Free(ctx, entry);
}

}  // namespace

NameRange* NextRange(const NameRange& range) { return AdjacentRange(range, +1); }
NameRange* PreviousRange(const NameRange& range) { return AdjacentRange(range, -1); }

// Two ranges inserted side by side split each level once at most, and may add a root.
bool RefillNameSpares(GLContext& ctx, NameSpace& space) {
    return Refill<NameTreeNode>(ctx, space.spareNodes, Max(MIN_SPARE_NODES, space.depth + 1)) &&
           Refill<NameRange>(ctx, space.spareRanges, SPARE_RANGES);
}

NameRange& InsertNameRange(GLContext& ctx, NameSpace& space, NameRange* neighbor, GLuint first,
                           GLuint last) {
    auto& range = NewRecord<NameRange>(ctx, space.spareRanges);
    range.first = first;
    range.last = last;
    if (neighbor)
        InsertBeside(ctx, space, *neighbor, range, first > neighbor->first, 0);
    else
        space.root = &range;
    return range;
}

void RemoveNameRange(GLContext& ctx, NameSpace& space, NameRange& range) {
    Unlink(ctx, space, range, 0);
    FreeSubtree(ctx, &range, 0);
}

void SetRangeLast(NameRange& range, GLuint last) {
    range.last = last;
    RefreshKeysAbove(range, 0);
}

void FreeNameTree(GLContext& ctx, NameSpace& space) {
    if (space.root) FreeSubtree(ctx, space.root, space.depth);
    for (SpareRecords* spares : {&space.spareNodes, &space.spareRanges})
        while (spares->count > 0) ctx.os.free(&ctx, TakeSpare(*spares));
}

}  // namespace kestrel
