// The vertex routine compiler's areas in a context. None of them moves while the context lives:
// generated code holds their addresses.
#pragma once

namespace kestrel {

struct CodeNodePool;
struct CodegenScratch;
struct RoutineCache;

// The floats that generated code reads by address.
struct FloatConstantPool {
    float* entries;  // the newest array; the full ones stay, since code refers to them
    int count;
    int capacity;
    void* blocks;  // every array's block, newest first, linked through its first word
};

struct VertexgenState {
    CodeNodePool* nodePool;
    FloatConstantPool constantPool;
    CodegenScratch* codegenScratch;
    RoutineCache* routineCache;
};

}  // namespace kestrel
