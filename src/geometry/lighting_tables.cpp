// The reference-counted tables of x^n, and each context's cache of them.
//
// Display lists hold tables too and may be shared with another thread's context, so the counts
// change atomically.
#include "geometry/lighting_tables.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/protocol.h"

namespace kestrel {

// Shares tables of x^n between lookups that use the same exponent. Each context has one block, a
// header followed by entries sorted by exponent, which is searched by bisection and grows by
// reallocation. The cache holds one reference to each of its tables and each lookup holds another,
// so a count of 1 means that only the cache still has it. The cache must be created before a table
// is acquired, and a table is freed when its last reference goes, which may be after the cache
// itself is gone.
struct ExponentTableCache {
    struct Entry {
        float exponent;
        ExponentTable* table;
    };

    int count;
    int capacity;

    // The entries follow the header, sorted by exponent.
    Entry* begin() { return reinterpret_cast<Entry*>(this + 1); }
    Entry* end() { return begin() + count; }
    Entry* PlaceOf(float exponent) {
        return std::ranges::lower_bound(begin(), end(), exponent, {}, &Entry::exponent);
    }
    static size_t Bytes(int capacity) {
        return sizeof(ExponentTableCache) + capacity * sizeof(Entry);
    }
};

namespace {

constexpr float MAX_EXPONENT = 128;
constexpr double SMALLEST_POWER = 0.0007;  // a fifth of the last bit of a colour byte
// Not a hard limit: from here on an unused table is dropped first, but the cache still grows when
// all are in use.
constexpr int CACHE_TARGET_SIZE = 32;
constexpr int CACHE_GROWTH = 6;

// With a scale of 0, every look-up reads this one entry.
constexpr float ONE = 1.0f;
constexpr ExponentLookup LOOKUP_WITHOUT_TABLE = {&ONE, 0, 0, nullptr};

std::atomic_ref<int32_t> References(ExponentTable& table) {
    return std::atomic_ref(table.references);
}

void FillTable(ExponentTable& table, float exponent) {
    table.exponent = exponent;
    // The x at which the power falls to SMALLEST_POWER. For exponent 128 that is about 0.945, so
    // all 256 entries cover the narrow range where the highlight is visible. Exponent 0 is set
    // apart because 1 / exponent has no value there.
    table.start = exponent == 0 ? 0 : float(std::pow(SMALLEST_POWER, 1.0 / exponent));
    table.scale = (EXPONENT_TABLE_SIZE - 1) / (1 - table.start);
    const double step = (1.0 - table.start) / (EXPONENT_TABLE_SIZE - 1);
    for (int i = 0; i < EXPONENT_TABLE_SIZE; ++i)
        table.entries[i] = exponent == 0 ? 1 : float(std::pow(table.start + i * step, exponent));
}

void DropOneUnusedTable(GLContext& ctx, ExponentTableCache& cache) {
    const auto unused = std::ranges::find_if(
        cache, [](const auto& entry) { return References(*entry.table) == 1; });
    // Every table is in use, so the caller has to grow the block instead.
    if (unused == cache.end()) return;
    // Frees the table, since the cache held the last reference. It must come before the copy,
    // which overwrites this entry.
    ReleaseExponentTable(ctx, unused->table);
    std::copy(unused + 1, cache.end(), unused);
    --cache.count;
}

// May move the block or shift its entries, so references and positions taken before the call are
// no longer valid. Capacity goes 1, 7, 13 and so on; on failure the pointer and the capacity stay
// as they were.
bool MakeRoomForOneTable(GLContext& ctx) {
    ExponentTableCache& cache = *ctx.exponentTables;
    if (cache.count >= CACHE_TARGET_SIZE) DropOneUnusedTable(ctx, cache);
    if (cache.count < cache.capacity) return true;

    const int capacity = cache.capacity + CACHE_GROWTH;
    void* grown = ctx.os.realloc(&ctx, &cache, ExponentTableCache::Bytes(capacity));
    if (!grown) return false;
    ctx.exponentTables = static_cast<ExponentTableCache*>(grown);
    ctx.exponentTables->capacity = capacity;
    return true;
}

// Takes over the caller's reference to `table`.
void InstallTable(GLContext& ctx, ExponentLookup& lookup, ExponentTable& table) {
    // If the lookup already holds this same table, the caller's reference keeps it alive through
    // the release.
    ReleaseExponentTable(ctx, lookup.table);
    lookup = {table.entries, table.start, table.scale, &table};
}

// Releases whatever the lookups point to, so their table pointers must be null or valid even in a
// new context.
void ClearLookups(GLContext& ctx) {
    const auto clear = [&](ExponentLookup& lookup) {
        ReleaseExponentTable(ctx, lookup.table);
        lookup = LOOKUP_WITHOUT_TABLE;
    };
    for (MaterialDerived& material : ctx.materialDerived) clear(material.specular);
    for (LightRecord& light : ctx.lightRecords) clear(light.spot);
}

}  // namespace

bool CreateExponentTableCache(GLContext& ctx) {
    ClearLookups(ctx);
    ctx.exponentTables =
        static_cast<ExponentTableCache*>(ctx.os.alloc(&ctx, ExponentTableCache::Bytes(1)));
    if (!ctx.exponentTables) return false;
    ctx.exponentTables->capacity = 1;
    // The default shininess, now, so that binding the context needs no memory.
    ExponentTable* table = AcquireExponentTable(ctx, 0);
    // The cache's own reference keeps the table; below, the pointer is only tested for null.
    ReleaseExponentTable(ctx, table);
    return table;
}

void FreeExponentTableCache(GLContext& ctx) {
    if (!ctx.exponentTables) return;
    ClearLookups(ctx);
    for (const auto& entry : *ctx.exponentTables) ReleaseExponentTable(ctx, entry.table);
    Free(ctx, ctx.exponentTables);
}

ExponentTable* AcquireExponentTable(GLContext& ctx, float exponent) {
    exponent = Clamp(exponent, 0.0f, MAX_EXPONENT);  // a NaN would upset the order
    if (const auto found = ctx.exponentTables->PlaceOf(exponent);
        found != ctx.exponentTables->end() && found->exponent == exponent) {
        ++References(*found->table);
        return found->table;
    }

    // Room comes first, so that if either step fails no entry has been added.
    ExponentTable* table = MakeRoomForOneTable(ctx) ? Allocate<ExponentTable>(ctx) : nullptr;
    if (!table) return nullptr;
    FillTable(*table, exponent);
    table->references = 2;  // the cache's and the caller's

    ExponentTableCache& cache = *ctx.exponentTables;
    // Searched again, because making room may have moved the block or removed an entry.
    const auto place = cache.PlaceOf(exponent);
    // The ranges overlap, so the copy runs from the back.
    std::copy_backward(place, cache.end(), cache.end() + 1);
    *place = {exponent, table};
    ++cache.count;
    return table;
}

void ReleaseExponentTable(GLContext& ctx, ExponentTable* table) {
    if (table && --References(*table) == 0) Free(ctx, table);
}

void ShareExponentTable(GLContext& ctx, ExponentLookup& lookup, ExponentTable& table) {
    ++References(table);
    InstallTable(ctx, lookup, table);
}

void SetLookupExponent(GLContext& ctx, ExponentLookup& lookup, float exponent) {
    // An exponent above 128 never matches the clamped one in its table and goes through the cache
    // each time.
    if (lookup.table && lookup.table->exponent == exponent) return;
    ExponentTable* table = AcquireExponentTable(ctx, exponent);
    if (!table) return RecordError(GL_OUT_OF_MEMORY);
    InstallTable(ctx, lookup, *table);
}

}  // namespace kestrel
