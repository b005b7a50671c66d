// The data of a merged operation are an entry for each face that changes, and then a zero word. An
// entry is the face, the MATERIAL_ bits of its properties, and their values as glMaterialfv takes
// them; a shininess is followed by a reference to its table, or null if there was no memory.
#include "dlist/material_runs.h"

#include "dlist/list_op.h"
#include "geometry/lighting.h"
#include "state/colors.h"
#include "state/commands.h"

namespace kestrel {
namespace {

constexpr int MAX_VALUES = 4;
constexpr GLenum FACE_NAMES[] = {GL_FRONT, GL_BACK};  // by Face

struct Property {
    uint32_t bit;
    GLenum pname;
    int count;
};

constexpr Property PROPERTIES[] = {
    {MATERIAL_AMBIENT, GL_AMBIENT, 4},     {MATERIAL_DIFFUSE, GL_DIFFUSE, 4},
    {MATERIAL_SPECULAR, GL_SPECULAR, 4},   {MATERIAL_EMISSION, GL_EMISSION, 4},
    {MATERIAL_SHININESS, GL_SHININESS, 1}, {MATERIAL_INDEXES, GL_COLOR_INDEXES, 3},
};

// The data of glMaterialfv and glMaterialiv.
struct MaterialArgs {
    GLenum face, pname;
    union {
        GLfloat floats[MAX_VALUES];
        GLint integers[MAX_VALUES];
    };
};

MaterialArgs ArgsOf(const ListOp& op) {
    MaterialArgs args{};
    std::memcpy(&args, op.data(), op.dataSize);
    return args;
}

uint32_t PropertyBits(GLenum pname) {
    if (pname == GL_AMBIENT_AND_DIFFUSE) return MATERIAL_AMBIENT | MATERIAL_DIFFUSE;
    const auto found = std::ranges::find(PROPERTIES, pname, &Property::pname);
    return found != std::end(PROPERTIES) ? found->bit : 0;
}

// An index shift or offset has no place in the merged data.
bool IsMergeable(const ListOp* op) {
    return op && (op->opcode == ListOpcode::Materialfv || op->opcode == ListOpcode::Materialiv) &&
           PropertyBits(ArgsOf(*op).pname);
}

// The last value of each property in a run.
class MaterialRun {
public:
    void Add(const ListOp& op) {
        const MaterialArgs args = ArgsOf(op);
        const uint32_t bits = PropertyBits(args.pname);
        const GLint* integers = args.integers;
        const Color given =
            op.opcode == ListOpcode::Materialfv ? ColorFromValues(args.floats)
            : MaterialfvValueCount(args.pname) == MAX_VALUES
                ? ColorFromValues(integers)
                : Color{float(integers[0]), float(integers[1]), float(integers[2]), 0};
        for (const Face face : {FACE_FRONT, FACE_BACK}) {
            if (args.face != FACE_NAMES[face] && args.face != GL_FRONT_AND_BACK) continue;
            properties[face] |= bits;
            for (size_t i = 0; i < std::size(PROPERTIES); i++)
                if (bits & PROPERTIES[i].bit) values[face][i] = given;
        }
    }

    bool HoldsTables() const {
        return (properties[FACE_FRONT] | properties[FACE_BACK]) & MATERIAL_SHININESS;
    }

    // Returns the size of the data; without `data` that is all it does.
    size_t Write(GLContext& ctx, uint8_t* data) const {
        size_t size = 0;
        const auto put = [&](auto word) {
            if (data) std::memcpy(data + size, &word, sizeof word);
            size += sizeof word;
        };
        for (const Face face : {FACE_FRONT, FACE_BACK}) {
            if (!properties[face]) continue;
            put(FACE_NAMES[face]);
            put(properties[face]);
            for (size_t i = 0; i < std::size(PROPERTIES); i++) {
                if (!(properties[face] & PROPERTIES[i].bit)) continue;
                for (int k = 0; k < PROPERTIES[i].count; k++) put(values[face][i][k]);
                if (PROPERTIES[i].bit == MATERIAL_SHININESS)
                    put(data ? AcquireExponentTable(ctx, values[face][i].r) : nullptr);
            }
        }
        put(GLenum(0));
        return size;
    }

private:
    uint32_t properties[2] = {};
    Color values[2][std::size(PROPERTIES)] = {};
};

template <class T>
T Take(const uint8_t*& data) {
    return ReadData<T>(std::exchange(data, data + sizeof(T)));
}

// Calls visit(face, pname, values, table) for each property, and returns the end of the data.
template <class Visit>
const uint8_t* ForEachProperty(const uint8_t* data, Visit visit) {
    while (const GLenum faceName = Take<GLenum>(data)) {
        const uint32_t bits = Take<uint32_t>(data);
        for (const Property& property : PROPERTIES) {
            if (!(bits & property.bit)) continue;
            const float* values = DataAs<float>(data);
            data += property.count * sizeof(float);
            ExponentTable* table =
                property.bit == MATERIAL_SHININESS ? Take<ExponentTable*>(data) : nullptr;
            visit(faceName == GL_FRONT ? FACE_FRONT : FACE_BACK, property.pname, values, table);
        }
    }
    return data;
}

void FreeMergedMaterialOp(GLContext& ctx, const uint8_t* data) {
    ForEachProperty(data, [&](Face, GLenum, const float*, ExponentTable* table) {
        ReleaseExponentTable(ctx, table);
    });
}

// Without memory for the merged operation, a run stays as it is.
void MergeMaterialOps(GLContext& ctx, ListCompileState& state) {
    if (!(state.flags & LIST_MATERIALS)) return;
    for (ListOp** link = &state.firstOp; *link; link = &state.lastOp->next) {
        ListOp* last = state.lastOp = *link;
        if (!IsMergeable(last)) continue;
        MaterialRun run;
        for (run.Add(*last); IsMergeable(last->next); run.Add(*last)) last = last->next;

        ListOp* merged = AllocListOp(ctx, ListOpcode::MergedMaterial, run.Write(ctx, nullptr));
        state.lastOp = merged ? merged : last;
        if (!merged) continue;
        run.Write(ctx, merged->data());
        if (run.HoldsTables()) merged->freeData = FreeMergedMaterialOp;
        merged->next = last->next;
        *link = merged;
    }
}

}  // namespace

void OptimizeList(GLContext& ctx, ListCompileState& state) { MergeMaterialOps(ctx, state); }

const uint8_t* ExecuteMergedMaterial(const uint8_t* data) {
    GLContext& ctx = *CurrentContext();
    if (ctx.beginMode != BEGIN_INSIDE)
        ctx.flushCommands(ctx);
    else if (ctx.vertexBuffer.count > 0)
        ctx.completeBufferedVertices(ctx);

    uint32_t changes[2] = {};
    const uint8_t* end = ForEachProperty(
        data, [&](Face face, GLenum pname, const float* values, ExponentTable* table) {
            changes[face] |= SetMaterialParamf(ctx.state.lighting.material[face], pname, values);
            if (table) ShareExponentTable(ctx, ctx.materialDerived[face].specular, *table);
        });
    MaterialChanged(ctx, changes[FACE_FRONT], changes[FACE_BACK]);
    return end;
}

}  // namespace kestrel
