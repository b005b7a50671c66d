// The compile table and the executor tables, with the compile and execute pairs that follow from a
// command's signature alone.
#include "core/float_mode.h"
#include "core/protocol.h"
#include "dlist/capture.h"
#include "dlist/dlist.h"
#include "dlist/list_compile.h"
#include "dlist/material_runs.h"
#include "geometry/components.h"
#include "geometry/geometry.h"

namespace kestrel {
namespace {

// A command whose arguments are copied as they are.
template <ListOpcode Opcode, auto Entry>
struct PlainCommand;

template <ListOpcode Opcode, class... Args, void (APIENTRY* ProcTable::*Entry)(Args...)>
struct PlainCommand<Opcode, Entry> {
    using Layout = OpLayout<Args...>;

    static void APIENTRY Compile(Args... args) {
        Layout::Record(*CurrentContext(), Opcode, args...);
    }

    static const uint8_t* Execute(const uint8_t* data) {
        return Layout::Execute(data, LiveTable().*Entry);
    }
};

// Notes a command of a family in the list and in its open primitive.
void NoteFamily(ListCompileState& state, ListFlags family) {
    state.flags |= family;
    PrimitiveBlock* block = OpenBlock(state);
    if (!block) return;
    block->givenAttributes |= family;
    if (family == LIST_COLORS) state.flags |= LIST_COLOR_IN_PRIMITIVE;
}

// Counts a vertex into the open primitive, and returns what that has given before it.
ListFlags NoteVertex(ListCompileState& state, int coordinates) {
    state.flags |= LIST_VERTICES;
    PrimitiveBlock* block = OpenBlock(state);
    if (!block) return 0;
    block->capturedRun.count++;
    block->capturedRun.sizesSeen |= 1 << (coordinates - 2);
    return block->givenAttributes;
}

// A command that takes some values of one type, as arguments or in an array (glRect: in two).
template <ListOpcode Opcode, class Scalar, auto Vector>
struct CoordinateCommand;

template <ListOpcode Opcode, class T, class... More, auto Vector>
struct CoordinateCommand<Opcode, void(APIENTRY*)(T, More...), Vector> {
    static constexpr int COUNT = 1 + sizeof...(More);
    static constexpr ListFlags FAMILY = FamilyFlag(Opcode);
    static constexpr bool HAS_DOUBLES = std::is_same_v<T, double>;

    // A vertex has a word of ListFlags after its coordinates; some are then padded to 8 bytes.
    static constexpr size_t VALUES_SIZE = OpLayout<T, More...>::SIZE;
    static constexpr bool WHOLE_PAIRS = HAS_DOUBLES || Opcode == ListOpcode::Vertex3s;
    static constexpr size_t SIZE =
        FAMILY != LIST_VERTICES
            ? VALUES_SIZE
            : RoundUp(VALUES_SIZE + sizeof(ListFlags), WHOLE_PAIRS ? DOUBLE_ALIGNMENT : 1);

    static void Record(const T* values) {
        GLContext& ctx = *CurrentContext();
        ListOp* op = AllocListOp(ctx, Opcode, SIZE);
        if (!op) return;
        op->alignDoubles = HAS_DOUBLES;
        std::memcpy(op->data(), values, COUNT * sizeof(T));
        if constexpr (FAMILY == LIST_VERTICES) {
            const ListFlags given = NoteVertex(ctx.listCompile, COUNT);
            std::memcpy(op->data() + VALUES_SIZE, &given, sizeof given);
        } else {
            NoteFamily(ctx.listCompile, FAMILY);
        }
        AppendListOp(ctx, *op);
    }

    static void APIENTRY Compile(T first, More... more) {
        T values[COUNT];
        int i = 0;
        CopyComponent(values[i++], first);
        (CopyComponent(values[i++], more), ...);
        Record(values);
    }

    static void APIENTRY CompileVector(const T* values) { Record(values); }
    static void APIENTRY CompileVector(const T* corner, const T* opposite) {
        Compile(corner[0], corner[1], opposite[0], opposite[1]);
    }

    static const uint8_t* Execute(const uint8_t* data) {
        const T* values = DataAs<T>(data);
        if constexpr (FAMILY == LIST_RECTANGLES)
            (LiveTable().*Vector)(values, values + 2);
        else
            (LiveTable().*Vector)(values);
        return data + SIZE;
    }

    static const uint8_t* Capture(const uint8_t* data) {
        CaptureVertex(ReadCoordinates<Vec4, COUNT>(DataAs<T>(data)), COUNT,
                      ReadData<ListFlags>(data + VALUES_SIZE));
        return data + SIZE;
    }

    static constexpr ListExecutor CaptureExecutor() {
        if constexpr (FAMILY == LIST_VERTICES)
            return Capture;
        else
            return Execute;
    }
};

#define PLAIN_COMMAND(Name) PlainCommand<ListOpcode::Name, &ProcTable::Name>
#define COORDINATE_COMMAND(Name) \
    CoordinateCommand<ListOpcode::Name, decltype(ProcTable::Name), &ProcTable::Name##v>

static_assert(COORDINATE_COMMAND(Color3s)::SIZE == 8 && COORDINATE_COMMAND(Vertex3d)::SIZE == 32 &&
              PLAIN_COMMAND(MapGrid1d)::Layout::SIZE == 24);

template <GLenum Mode>
const uint8_t* ExecuteBegin(const uint8_t* data) {
    LiveTable().Begin(Mode);
    return data;
}

template <GLenum Code>
const uint8_t* Raise(const uint8_t* data) {
    RecordError(Code);
    return data;
}

constexpr ListExecutor RaiseInvalidValue = Raise<GL_INVALID_VALUE>;
constexpr ListExecutor RaiseInvalidEnum = Raise<GL_INVALID_ENUM>;
constexpr ListExecutor RaiseInvalidOperation = Raise<GL_INVALID_OPERATION>;
constexpr ListExecutor RaiseInvalidOperationAlt = RaiseInvalidOperation;
constexpr ListExecutor RaiseTableTooLarge = Raise<GL_TABLE_TOO_LARGE_EXT>;

// A command's compile procedure as the compile table holds it: on the caller's word where the
// command itself runs on it.
template <auto Entry, auto Compile>
constexpr auto CompileForm() {
    if constexpr (RUNS_ON_CALLER_WORD<Entry>)
        return Compile;
    else
        return Guarded<Compile>::Call;
}

}  // namespace

constexpr ProcTable COMPILE_TABLE = [] {
    ProcTable table{};
    table.count = GL_1_1_ENTRY_COUNT;
#define COMPILE_FORM(Name, Compile) \
    CompileForm<gl##Name, static_cast<decltype(ProcTable::Name)>(Compile)>()
#define ON_DIRECT(Name, parameters) table.Name = TableForm<gl##Name>();
#define ON_PLAIN(Name, parameters) table.Name = COMPILE_FORM(Name, PLAIN_COMMAND(Name)::Compile);
#define ON_SCALAR(Name, parameters)                                     \
    table.Name = COMPILE_FORM(Name, COORDINATE_COMMAND(Name)::Compile); \
    table.Name##v = COMPILE_FORM(Name##v, COORDINATE_COMMAND(Name)::CompileVector);
#define ON_CUSTOM(Name, parameters) table.Name = COMPILE_FORM(Name, Compile##Name);
#define ON_EXPANDED ON_CUSTOM
#include "dlist/commands_by_kind.inc"
#undef COMPILE_FORM
    return table;
}();

// The opcodes that no command records have no executor.
constexpr CommandExecutors ListOpTable = [] {
    CommandExecutors table{};
#define ON_PLAIN(Name, parameters) table[size_t(ListOpcode::Name)] = PLAIN_COMMAND(Name)::Execute;
#define ON_SCALAR(Name, parameters) \
    table[size_t(ListOpcode::Name)] = COORDINATE_COMMAND(Name)::Execute;
#define ON_CUSTOM(Name, parameters) table[size_t(ListOpcode::Name)] = Execute##Name;
#include "dlist/commands_by_kind.inc"
    return table;
}();

constexpr CommandExecutors CaptureOpTable = [] {
    CommandExecutors table = ListOpTable;
    table[size_t(ListOpcode::End)] = EndCapturedPrimitive;
#define ON_SCALAR(Name, parameters) \
    table[size_t(ListOpcode::Name)] = COORDINATE_COMMAND(Name)::CaptureExecutor();
#include "dlist/commands_by_kind.inc"
    return table;
}();

constexpr InternalExecutors InternalOpTable = []<size_t... I>(std::index_sequence<I...>) {
    return InternalExecutors{ExecuteBegin<BEGIN_MODES[I]>...,
                             RaiseInvalidValue,
                             RaiseInvalidEnum,
                             RaiseInvalidOperation,
                             RaiseInvalidOperationAlt,
                             ExecuteMergedMaterial,
                             RaiseTableTooLarge};
}
(std::make_index_sequence<BEGIN_MODES.size()>());

constexpr InternalExecutors CaptureInternalOpTable = [] {
    InternalExecutors table = InternalOpTable;
    std::fill_n(table.begin(), BEGIN_MODES.size(), CaptureBegin);
    return table;
}();

}  // namespace kestrel
