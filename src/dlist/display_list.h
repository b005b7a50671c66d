// A finished list: three streams of the same operations, and a block for each primitive.
//
// The plain stream calls every command as the application did. The capture stream runs once, and
// keeps each primitive's vertices in its block; from then on the cached stream hands them to the
// geometry pipeline in one piece. A primitive that cannot be treated so runs as plain commands.
//
// Only the plain stream never changes. The rest is for one run at a time, which claims the list; a
// run that finds it claimed, on another thread or further out on its own, takes the plain stream.
#pragma once

#include <atomic>
#include <span>

#include "dlist/list_op.h"
#include "dlist/name_space.h"

namespace kestrel {

enum StreamKind { PLAIN_STREAM, CAPTURE_STREAM, CACHED_STREAM, STREAM_KINDS };

// Only a primitive that lies whole in the list, with nothing in it but vertices and their
// attributes, keeps its block in the finished list.
struct PrimitiveBlock {
    PrimitiveBlock* next;

    // The families of attributes that are given inside the primitive, and what they leave current.
    ListFlags givenAttributes;
    struct {
        Color color;
        Vec3 normal;
        TexCoord texCoord;
    } attributeSave;

    // Of this the mode, count and sizes are known from compiling. It has no records until the
    // primitive has been captured.
    VertexBuffer capturedRun;

    // Offsets of its glBegin in the plain stream, and of what follows its glEnd in each stream.
    uint32_t plainBegin;
    uint32_t end[STREAM_KINDS];
};

// A stream is a run of entries, each an executor and then its data, ended by StreamEnd.
using ListStream = uint8_t*;
using StreamEntry = ListExecutor;

struct DisplayList : NamedObject {
    struct HeldData {
        FreeDataProc free;
        const uint8_t* data;
    };

    void (*free)(GLContext&, DisplayList&);
    std::atomic<bool> claimed;
    void (*execute)(GLContext&, DisplayList&);  // for the run that holds the claim
    // None if empty. The capture stream goes once it has run, or could not for want of memory.
    ListStream streams[STREAM_KINDS];
    ListFlags flags;
    PrimitiveBlock* firstBlock;
    PrimitiveBlock* cursor;  // the block of the run's next primitive
    bool capturedRgba;       // else the captured vertices hold colour indexes
    uint32_t heldCount;

    // They follow the record.
    std::span<HeldData> held() { return {reinterpret_cast<HeldData*>(this + 1), heldCount}; }
};

// Stands for every name without a list.
extern DisplayList EmptyDisplayList;

// Takes over the blocks of `state`, and what its operations hold. Null when there is no memory.
DisplayList* BuildDisplayList(GLContext& ctx, ListCompileState& state);
void FreeDisplayList(GLContext& ctx, DisplayList& list);

PrimitiveBlock* NewPrimitiveBlock(GLContext& ctx, GLenum mode);
void FreePrimitiveBlocks(GLContext& ctx, PrimitiveBlock* first);

// Never called: its address ends a stream.
const uint8_t* StreamEnd(const uint8_t* data);

inline const uint8_t* RunEntry(const uint8_t* entry) {
    return ReadData<StreamEntry>(entry)(entry + sizeof(StreamEntry));
}

inline void RunStream(const uint8_t* entry) {
    while (ReadData<StreamEntry>(entry) != StreamEnd) entry = RunEntry(entry);
}

inline void RunPlainStream(const DisplayList& list) {
    if (list.streams[PLAIN_STREAM]) RunStream(list.streams[PLAIN_STREAM]);
}

}  // namespace kestrel
