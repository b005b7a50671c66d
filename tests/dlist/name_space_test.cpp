// The name space on a bare context, whose allocator the tests count and fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <utility>

#include "core/context.h"
#include "dlist/name_space_tree.h"

namespace {

using namespace kestrel;

// The counters are static because the allocator hooks and Release have no fixture to reach them
// through. They outlast a test, so the destructor checks that they are back at zero.
class NameSpaceTest : public testing::Test {
protected:
    static inline int blocks = 0;
    static inline int objects = 0;
    static inline unsigned failurePercent = 0;
    static inline std::mt19937 random;
    // Stands in for names that an array covers but nothing is bound to. Its own reference of 1
    // keeps balanced releases from bringing it to zero.
    static inline NamedObject empty{1};

    static bool Fails() { return random() % 100 < failurePercent; }

    static void Release(GLContext&, NamedObject& object) {
        if (--object.refcount > 0) return;
        ASSERT_NE(&object, &empty);
        delete &object;
        --objects;
    }
    static constexpr NamedObjectType TYPE{&empty, Release};

    NameSpaceTest() {
        ctx.os.allocArray = [](GLContext*, size_t count, size_t size) -> void* {
            if (Fails()) return nullptr;
            ++blocks;
            return std::calloc(count, size);
        };
        // Resizing leaves the number of blocks as it is, which holds as long as `block` isn't
        // null. A failure leaves the old block valid.
        ctx.os.realloc = [](GLContext*, void* block, size_t bytes) {
            return Fails() ? nullptr : std::realloc(block, bytes);
        };
        ctx.os.free = [](GLContext*, void* block) {
            blocks -= block != nullptr;
            std::free(block);
        };
        SetThreadContext(&ctx);
        space = CreateNameSpace(ctx, TYPE);
    }

    ~NameSpaceTest() override {
        failurePercent = 0;
        ReleaseNameSpace(ctx, space);
        SetThreadContext(previous);
        EXPECT_EQ(blocks, 0);
        EXPECT_EQ(objects, 0);
    }

    // The name space takes the object over on success alone; after a failure it is deleted here
    // and not counted.
    NamedObject* Bind(GLuint name) {
        auto* object = new NamedObject{};
        if (BindNamedObject(ctx, *space, name, *object)) return ++objects, object;
        delete object;
        return nullptr;
    }

    // The lookup adds a reference, which is given back at once, so the result is for comparing and
    // not for keeping. Null means either an unbound name or an unreserved one.
    NamedObject* ObjectOf(GLuint name) {
        NamedObject* object = LookupNamedObject(*space, name);
        if (object) ReleaseNamedObject(ctx, *space, *object);
        return object == &empty ? nullptr : object;
    }

    GLuint Reserve(GLuint count) { return ReserveNames(ctx, *space, count); }
    void Delete(GLuint first, GLuint count) { DeleteNames(ctx, *space, first, count); }
    bool TakeOutOfMemory() { return std::exchange(ctx.error, GL_NO_ERROR) == GL_OUT_OF_MEMORY; }

    // Ranges with arrays are in brackets.
    std::string Ranges() const {
        std::ostringstream text;
        for (NameRange* range = FindNearestRange(*space, 0); range; range = NextRange(*range))
            text << (range->objects ? "[" : "(") << range->first << "-" << range->last
                 << (range->objects ? "]" : ")");
        return text.str();
    }

    void RunAgainstMap();

    // Initialized before the constructor's body replaces the thread's context. `context` must also
    // stay declared ahead of `ctx`, which refers into it.
    GLContext* previous = CurrentContext();
    std::unique_ptr<GLContext> context = std::make_unique<GLContext>();
    GLContext& ctx = *context;
    NameSpace* space;
};

TEST_F(NameSpaceTest, ReservingCostsOneRangeHoweverManyNames) {
    const int before = blocks;
    EXPECT_EQ(Reserve(1000000), 1u);
    EXPECT_EQ(Reserve(5), 1000001u);
    EXPECT_EQ(Ranges(), "(1-1000005)");
    EXPECT_EQ(blocks, before + 1);
}

TEST_F(NameSpaceTest, ReservingTakesTheFirstGapThatFits) {
    Reserve(100);
    Delete(1, 9);
    Delete(40, 20);
    EXPECT_EQ(Ranges(), "(10-39)(60-100)");
    // The gap 1-9 comes first and is used from its end, next to the range at 10, which leaves 1-6.
    // Then 21 names fit neither there nor in 40-59 and go after 100, while 20 fill 40-59 exactly.
    EXPECT_EQ(Reserve(3), 7u);
    EXPECT_EQ(Reserve(21), 101u);
    EXPECT_EQ(Reserve(20), 40u);
    EXPECT_EQ(Ranges(), "(7-121)");
}

TEST_F(NameSpaceTest, ArraysCoverOnlyAWindowAroundBoundNames) {
    Reserve(100);
    Bind(50);
    // The array spans 16 names, from 50 - 8 to 50 + 7, and the range is cut in three around it.
    EXPECT_EQ(Ranges(), "(1-41)[42-57](58-100)");
    EXPECT_EQ(LookupNamedObject(*space, 41), nullptr);
    ASSERT_EQ(LookupNamedObject(*space, 42), &empty);
    // One reference is the object's own and one came from the lookup, which is handed back here.
    EXPECT_EQ(empty.refcount--, 2);

    Delete(1, 100);
    Reserve(20);
    Bind(10);
    // A window of 2-17 would leave scraps of one and three names, so the array takes in the whole
    // range.
    EXPECT_EQ(Ranges(), "[1-20]");
}

TEST_F(NameSpaceTest, ArraysJoinUpTo1024Names) {
    for (GLuint name = 1; name <= 1200; ++name)
        if (name != 600) Bind(name);
    EXPECT_EQ(Ranges(), "[1-599][601-1200]");
    // Joining both neighbors would make 1200 names, over the limit, so 600 goes to one of them.
    Bind(600);
    EXPECT_EQ(Ranges(), "[1-599][600-1200]");
}

// Four thousand million names, one by one, would never finish.
TEST_F(NameSpaceTest, RunsStopAtTheLastName) {
    Bind(2);
    // With 2 taken, the longest free run starts at 3 and has LAST_NAME - 2 names. One more is
    // refused without an out-of-memory error.
    EXPECT_EQ(Reserve(LAST_NAME - 1), 0u);
    EXPECT_EQ(Reserve(LAST_NAME - 2), 3u);
    Bind(LAST_NAME);
    Bind(0x80000000);
    // The count reaches beyond the last name, so the deletion must stop there and not wrap around
    // to 2.
    Delete(10, LAST_NAME);
    EXPECT_EQ(Ranges(), "[2-2](3-9)");
    EXPECT_EQ(objects, 1);
    EXPECT_FALSE(TakeOutOfMemory());
}

TEST_F(NameSpaceTest, TranslatesEveryCallListsType) {
    constexpr GLuint BASE = 1000;
    struct Case {
        GLenum type;
        std::vector<uint8_t> element;
        GLuint offset;
    };
    const Case cases[] = {
        {GL_BYTE, {0xFE}, -2u},
        {GL_UNSIGNED_BYTE, {0xFE}, 254},
        {GL_SHORT, {0xFD, 0xFF}, -3u},
        {GL_UNSIGNED_SHORT, {0xFD, 0xFF}, 0xFFFD},
        {GL_INT, {0xFC, 0xFF, 0xFF, 0xFF}, -4u},
        {GL_UNSIGNED_INT, {1, 2, 3, 4}, 0x04030201},
        {GL_FLOAT, {0, 0, 0x60, 0x40}, 4},  // 3.5
        {GL_2_BYTES, {1, 2}, 0x0102},
        {GL_3_BYTES, {1, 2, 3}, 0x010203},
        {GL_4_BYTES, {1, 2, 3, 4}, 0x01020304},
    };
    for (const Case& c : cases) {
        NamedObject* object = Bind(BASE + c.offset);
        std::vector<uint8_t> data(c.element.size());
        data.insert(data.end(), c.element.begin(), c.element.end());
        NamedObject* found[2];
        // The first element is all zero and names 1000, which is unbound, so it yields the empty
        // object and not null. Both results carry a reference, to be released below.
        TranslateCallListsNames(*space, 2, c.type, BASE, data.data(), found);
        EXPECT_EQ(found[0], &empty);
        ASSERT_EQ(found[1], object) << std::hex << c.type;
        EXPECT_EQ(object->refcount, 2);
        ReleaseNamedObjects(ctx, *space, 2, found);
    }
}

void NameSpaceTest::RunAgainstMap() {
    constexpr GLuint SPAN = 6000;
    std::map<GLuint, NamedObject*> model;  // null for a name that is only reserved
    int deepest = 0;
    auto check = [&](GLuint first, GLuint last) {
        for (GLuint name = first; name <= last; ++name) {
            const auto entry = model.find(name);
            ASSERT_EQ(IsNameReserved(*space, name), entry != model.end()) << name;
            ASSERT_EQ(ObjectOf(name), entry == model.end() ? nullptr : entry->second) << name;
        }
    };

    for (GLuint name = Reserve(SPAN); name != 0 && name <= SPAN; ++name) model[name] = nullptr;
    // An ASSERT inside `check` leaves just the lambda, so HasFailure is what ends the run at the
    // first mismatch.
    for (int step = 0; step < 20000 && !HasFailure(); ++step) {
        const GLuint name = 1 + random() % SPAN;
        const GLuint count = 1 + random() % (step % 200 == 0 ? 400 : 5);
        const unsigned action = random() % 16;
        if (action == 0) {
            const GLuint first = Reserve(count);
            ASSERT_EQ(TakeOutOfMemory(), first == 0);
            for (GLuint i = 0; first && i < count; ++i)
                ASSERT_TRUE(model.emplace(first + i, nullptr).second);
        } else if (action < 9) {
            NamedObject* object = Bind(name);
            ASSERT_EQ(TakeOutOfMemory(), !object);
            if (object) model[name] = object;
        } else {
            Delete(name, count);
            // A range that could not be cut keeps its names, but not their objects.
            if (TakeOutOfMemory())
                for (GLuint i = 0; i < count; ++i) model.at(name + i) = nullptr;
            else
                model.erase(model.lower_bound(name), model.lower_bound(name + count));
        }
        // Comparing all names is slow, so most steps look at the touched names and one neighbor on
        // either side.
        step % 2000 == 0 ? check(0, 2 * SPAN) : check(name - 1, name + count);
        deepest = std::max(deepest, space->depth);
    }
    check(0, 2 * SPAN);
    EXPECT_GE(deepest, 6);
    EXPECT_EQ(objects, std::ranges::count_if(model, [](auto& entry) { return entry.second; }));

    // Deleting whole ranges has to succeed even while allocations fail, and must leave no tree
    // behind.
    Delete(1, LAST_NAME);
    EXPECT_EQ(space->root, nullptr);
    EXPECT_EQ(space->depth, 0);
}

TEST_F(NameSpaceTest, AgreesWithAMap) { RunAgainstMap(); }

TEST_F(NameSpaceTest, AgreesWithAMapWhileAllocationsFail) {
    // Set after the constructor has run, so creating the name space itself can't fail.
    failurePercent = 30;
    RunAgainstMap();
}

}  // namespace
