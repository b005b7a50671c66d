// Random command sequences, cut into lists anywhere, against the same commands called directly.
#include <memory>
#include <random>
#include <span>

#include "dlist/observation.h"

namespace {

using namespace test;

constexpr int SIZE = 24;
constexpr int CALLS = 3;

using Sequence = std::vector<Commands>;

// Random choices are made while a command is built, not when it is called, and its lambda keeps
// them by value. A command can therefore be replayed unchanged, and equal seeds give equal scenes.
class Author {
public:
    explicit Author(unsigned seed) : random_(seed) {}

    // The result lies in 0 to limit - 1; limit must be above zero.
    int Below(int limit) { return int(random_() % limit); }

    Commands Attribute() {
        const float a = Unit(), b = Unit(), c = Unit();
        switch (Below(7)) {
            case 0: return [=] { glColor3f(a, b, c); };
            // Reaches outside the range 0 to 1 on purpose of the arithmetic: a * 2 goes up to
            // 1.9375 and c - 0.25 down to -0.25.
            case 1: return [=] { glColor4d(a * 2, b, c - 0.25, b); };
            case 2: return [=] { glNormal3f(a - 0.5f, b - 0.5f, c); };
            case 3: return [=] { glTexCoord2f(a, b); };
            case 4: return [=] { glTexCoord3d(a, b, c); };
            case 5: return [=] { glIndexf(a * 64); };
            default: return [=] { glEdgeFlag(a < 0.5f); };
        }
    }

    // It ends outside any primitive, with the attribute stack empty.
    Sequence Scene() {
        Sequence steps;
        for (int i = 0; i < 14; i++) {
            const bool pushed = Below(8) == 0;
            if (pushed) steps.push_back([] { glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT); });
            for (int k = Below(3); k > 0; k--) steps.push_back(Below(2) ? Attribute() : Other());
            AddPrimitive(steps);
            if (pushed) steps.push_back(glPopAttrib);
        }
        // Closes the last primitive if its own glEnd was left out. Otherwise it raises an error,
        // in the direct run as in the one from lists.
        steps.push_back(glEnd);
        return steps;
    }

private:
    // Multiples of 1/32, up to 0.96875, which floats hold exactly.
    float Unit() { return float(Below(32)) / 32; }

    Commands Vertex() {
        // From -2 to 25, so that vertices also fall up to two pixels outside the target on each
        // side.
        const int x = Below(SIZE + 4) - 2, y = Below(SIZE + 4) - 2;
        switch (Below(6)) {
            case 0: return [=] { glVertex2i(x, y); };
            case 1: return [=] { glVertex3s(x, y, 0); };
            // Dividing by the w of 2 brings the vertex back to x, y.
            case 2: return [=] { glVertex4d(2 * x, 2 * y, 0.5, 2); };
            default: return [=] { glVertex3f(x + 0.25f, y + 0.25f, -0.5f); };
        }
    }

    Commands Material() {
        const std::array color = {Unit(), Unit(), Unit(), 1.0f};
        const GLenum face = Pick({GL_FRONT, GL_BACK, GL_FRONT_AND_BACK});
        const GLenum name = Pick({GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_SHININESS,
                                  GL_AMBIENT_AND_DIFFUSE, GL_COLOR_INDEXES});
        // The closure holds its own copy of the array, so the pointer is good at every call.
        return [=] { glMaterialfv(face, name, color.data()); };
    }

    Commands Other() {
        const int x = Below(SIZE), y = Below(SIZE);
        const GLenum cap = Pick({GL_LIGHTING, GL_LIGHTING, GL_COLOR_MATERIAL, GL_TEXTURE_2D,
                                 GL_TEXTURE_GEN_S, GL_INDEX_MATERIAL_SGI});
        const GLenum mode = Pick({GL_FILL, GL_LINE});
        switch (Below(10)) {
            case 0: return [=] { glRecti(x, y, x + 3, y + 2); };
            case 1: return [=] { glRasterPos2i(x, y); };
            case 2: return [=] { glPolygonMode(GL_FRONT_AND_BACK, mode); };
            case 3: return [=] { glShadeModel(x % 2 ? GL_FLAT : GL_SMOOTH); };
            case 4: return [first = Material(), second = Material()] { first(), second(); };
            case 5: return Vertex();
            case 6:
            case 7: return [=] { glEnable(cap); };
            default: return [=] { glDisable(cap); };
        }
    }

    // Now and then it lacks its glBegin or glEnd, or holds what does not belong there.
    void AddPrimitive(Sequence& steps) {
        // GL_POLYGON is 9, the last of the modes, so this picks among all ten.
        const GLenum mode = Below(GL_POLYGON + 1);
        if (Below(16)) steps.push_back([=] { glBegin(mode); });
        // Zero to eight vertices, so some primitives are empty or end with an incomplete shape.
        for (int count = Below(9); count > 0; count--) {
            if (Below(3) == 0) steps.push_back(Attribute());
            if (Below(64) == 0) steps.push_back(Other());
            steps.push_back(Vertex());
        }
        if (Below(4) == 0) steps.push_back(Attribute());
        if (Below(16)) steps.push_back(glEnd);
    }

    GLenum Pick(std::initializer_list<GLenum> names) { return names.begin()[Below(names.size())]; }

    std::mt19937 random_;
};

void Run(std::span<const Commands> steps) {
    for (const Commands& step : steps) step();
}

// Stretches of the steps become lists, and stretches of those again, to any depth.
Sequence CutIntoLists(Author& author, std::span<const Commands> steps) {
    Sequence cut;
    while (!steps.empty()) {
        // Takes 1 to 60 steps with no regard for primitives, so a glBegin and its glEnd may land
        // in different lists.
        const auto piece = steps.first(std::min<size_t>(steps.size(), 1 + author.Below(60)));
        steps = steps.subspan(piece.size());
        Sequence body(piece.begin(), piece.end());
        // Below three steps there is no room for a stretch that leaves something around it.
        if (body.size() > 2 && author.Below(2)) {
            const size_t first = author.Below(body.size() - 1);
            // The stretch has 1 to 12 steps and stops short of the body's last one. With three
            // steps and first = 1, count can only be 1. Each recursion thus gets fewer steps than
            // its caller, and ends.
            const size_t count = 1 + author.Below(std::min<size_t>(body.size() - first - 1, 12));
            // The inner lists are compiled before the outer one is opened, because glNewList may
            // not be nested. The steps come from piece, which the changes to body leave alone.
            const Sequence calls = CutIntoLists(author, piece.subspan(first, count));
            const auto gap = body.erase(body.begin() + first, body.begin() + first + count);
            body.insert(gap, calls.begin(), calls.end());
        }
        const GLuint name = glGenLists(1);
        Compile(name, [&] { Run(body); });
        if (author.Below(4))
            cut.push_back([=] { glCallList(name); });
        else
            cut.push_back([=] { glCallLists(1, GL_UNSIGNED_INT, &name); });
    }
    return cut;
}

enum class Surface { CHIP, INDEXED_BITMAP, FEEDBACK };

// Each call makes a new target and sets it up alike, so a run from lists and a direct run start
// from the same state.
Observation Play(Surface surface, unsigned seed, bool fromLists) {
    std::shared_ptr<GlTarget> target;
    const bool indexed = surface == Surface::INDEXED_BITMAP;
    if (indexed)
        target = std::make_shared<GlBitmap>(BitmapOptions{SIZE, SIZE, 8});
    else
        target = std::make_shared<GlWindow>(WindowOptions{SIZE, SIZE});
    PixelOrtho(*target);
    const Rgba texels[] = {RED, WHITE, CYAN, YELLOW};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glEnable(GL_LIGHT0);
    glLineWidth(2);  // thin strips are simplified at their first run

    // Cutting draws from a generator of its own. If it used the author's, the attributes set
    // before each call below would differ between the two runs.
    Author author(seed), cutter(seed + 1);
    Sequence steps = author.Scene();
    if (fromLists) steps = CutIntoLists(cutter, steps);
    Observation seen;
    for (int call = 0; call < CALLS; call++) {
        glClear(GL_COLOR_BUFFER_BIT);
        // Fresh attributes before each pass, so a list that kept values from its compilation or an
        // earlier pass would show it.
        for (int i = 0; i < 8; i++) author.Attribute()();
        if (surface == Surface::FEEDBACK)
            seen.Add("feedback", call, Feedback([&] { Run(steps); }));
        else
            Run(steps);
        // Must precede the state queries, which discard pending errors.
        seen.AddError();
        seen.AddCurrentState();
        seen.AddPixels(*target, indexed ? GL_COLOR_INDEX : GL_RGBA);
    }
    return seen;
}

void CheckSeeds(Surface surface, unsigned first, unsigned count) {
    // The seed in the message is enough to replay a failure.
    for (unsigned seed = first; seed < first + count; seed++)
        EXPECT_TRUE(Play(surface, seed, true).Matches(Play(surface, seed, false)))
            << "seed " << seed;
}

TEST(RandomLists, DrawAsDirectCallsOnTheChip) { CheckSeeds(Surface::CHIP, 0, 30); }
TEST(RandomLists, DrawAsDirectCallsInColorIndexMode) {
    CheckSeeds(Surface::INDEXED_BITMAP, 100, 30);
}
TEST(RandomLists, FeedBackAsDirectCalls) { CheckSeeds(Surface::FEEDBACK, 200, 80); }

}  // namespace
