// The float constant pool: arrays of doubling size, of which only the newest is searched.
#include "vertexgen/constant_pool.h"

#include "core/protocol.h"

namespace kestrel {
namespace {

constexpr int ARRAY_ALIGNMENT = 32;

bool StartArray(GLContext& ctx, int capacity) {
    // A block is at least word-aligned, so aligning past the link takes ARRAY_ALIGNMENT at most.
    auto* block =
        static_cast<void**>(ctx.os.alloc(&ctx, ARRAY_ALIGNMENT + capacity * sizeof(float)));
    if (!block) return false;
    *block = ctx.constantPool.blocks;
    ctx.constantPool = {AlignUp<float>(block + 1, ARRAY_ALIGNMENT), 0, capacity, block};
    return true;
}

}  // namespace

bool CreateFloatConstantPool(GLContext& ctx) { return StartArray(ctx, INITIAL_CONSTANT_CAPACITY); }

void FreeFloatConstantPool(GLContext& ctx) {
    for (void* block = ctx.constantPool.blocks; block;) {
        void* older = *static_cast<void**>(block);
        Free(ctx, block);
        block = older;
    }
    ctx.constantPool = {};
}

const float* InternFloatConstant(GLContext& ctx, float value) {
    FloatConstantPool& pool = ctx.constantPool;
    for (int i = 0; i < pool.count; ++i)
        if (FloatBits(pool.entries[i]) == FloatBits(value)) return &pool.entries[i];

    if (pool.count == pool.capacity && !StartArray(ctx, 2 * pool.capacity)) return nullptr;
    pool.entries[pool.count] = value;
    return &pool.entries[pool.count++];
}

}  // namespace kestrel
