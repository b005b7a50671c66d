// What is drawn depends on the state, never on the calls that led to it. One context walks through
// states, drawing in each; then every drawing is made again by a new context that was put straight
// into that state, its window having had the same moves. --gtest_random_seed=N takes other walks.
#include <gtest/gtest.h>

#include <random>

#include "knobs.h"
#include "machine.h"

namespace test {
namespace {

constexpr int SIZE = 24;
constexpr int STEPS = 200;

using Positions = std::vector<size_t>;  // by knob

// Holds one GLuint per pixel, bottom row first as glReadPixels delivers them. A buffer without
// bits stays all zeros, and the screen stays 0 by 0 without a window.
struct Frame {
    std::vector<GLuint> color, depth, stencil;
    Image screen{0, 0};
};

// What the window system does to a window between two frames.
struct WindowEvent {
    enum Kind { NONE, MOVE, RESIZE_AND_BACK, LOSE_SURFACES } kind = NONE;
    int x = 0, y = 0;
};

struct Step {
    std::string changes;
    Positions positions;
    std::vector<size_t> probes;
    WindowEvent event;
    Frame frame;
};

// Leaves the screen plain, and the other buffers undefined.
void Deliver(const WindowEvent& event, HWND window) {
    // Whatever the event, the window ends up SIZE by SIZE at x and y. A resize passes through 64
    // by 17 first. The screen is filled last, over anything the moves left there.
    if (event.kind == WindowEvent::LOSE_SURFACES) machine::LoseSurfaces();
    if (event.kind == WindowEvent::RESIZE_AND_BACK)
        MoveWindow(window, event.x, event.y, SIZE + 40, SIZE - 7, TRUE);
    MoveWindow(window, event.x, event.y, SIZE, SIZE, TRUE);
    machine::FillScreen(RGB(0, 64, 0));
}

void Turn(const Positions& positions, Knob::Role role) {
    for (size_t i = 0; i < positions.size(); ++i)
        if (AllKnobs()[i].role == role) AllKnobs()[i].positions[positions[i]]();
}

void EnterState(const Positions& positions) {
    PrepareContext();
    for (size_t i = 0; i < positions.size(); ++i) AllKnobs()[i].positions[positions[i]]();
}

// Lifts the scissor test and the choice of draw buffer for one clear, then puts both back. The
// write masks stay in force: Walk calls this before any knob is turned, DrawFrame only after
// events, which Advance allows only with the mask knobs at position 0.
void ClearEverything() {
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glDrawBuffer(GL_FRONT_AND_BACK);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glPopAttrib();
}

// The casts let one comparison test both edges: with a box starting at column 5, column 3 gives
// -2, which as a GLuint exceeds any width, so the pixel is zeroed. After an event the clear does
// not reach these pixels, and they are undefined.
void KeepScissorBoxOnly(std::vector<GLuint>& pixels) {
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    for (int i = 0; i < SIZE * SIZE; ++i)
        if (GLuint(i % SIZE - box[0]) >= GLuint(box[2]) ||
            GLuint(i / SIZE - box[1]) >= GLuint(box[3]))
            pixels[i] = 0;
}

// Without a single state command, which might bring the validation that the walk left out.
Frame DrawFrame(const GlTarget& target, const Step& step) {
    // A memory device context belongs to no window, so for a bitmap this is null, and both event
    // and screen copy fall away.
    const HWND window = WindowFromDC(target.Dc());
    const bool disturbed = window && step.event.kind != WindowEvent::NONE;
    if (disturbed) Deliver(step.event, window);
    // Clears under the step's own masks, scissor box and draw buffer. What these hold back keeps
    // the contents of earlier steps, so a replay matches only if it makes the steps in order on
    // the same target.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (const size_t probe : step.probes) {
        AllProbes()[probe]();
        Turn(step.positions, Knob::CURRENT_VALUE);
    }

    const auto read = [disturbed](GLenum bitsName, GLenum format, GLenum type) {
        GLint bits = 0;
        glGetIntegerv(bitsName, &bits);
        std::vector<GLuint> pixels(SIZE * SIZE);
        // Reading a depth or stencil buffer that does not exist is a GL error, which Walk would
        // report; untouched zeros compare equal on both sides.
        if (bits) glReadPixels(0, 0, SIZE, SIZE, format, type, pixels.data());
        if (disturbed && glIsEnabled(GL_SCISSOR_TEST)) KeepScissorBoxOnly(pixels);
        return pixels;
    };
    Frame frame;
    GLboolean rgba;
    glGetBooleanv(GL_RGBA_MODE, &rgba);
    frame.color = rgba ? read(GL_RED_BITS, GL_RGBA, GL_UNSIGNED_BYTE)
                       : read(GL_INDEX_BITS, GL_COLOR_INDEX, GL_UNSIGNED_INT);
    frame.depth = read(GL_DEPTH_BITS, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    frame.stencil = read(GL_STENCIL_BITS, GL_STENCIL_INDEX, GL_UNSIGNED_INT);
    if (window) {
        RECT rect;
        GetWindowRect(window, &rect);
        glFinish();
        frame.screen = Image::FromScreen(rect);
    }
    // Outside the scissor box the buffers are still undefined after an event, and the next step
    // would inherit that.
    if (disturbed) ClearEverything();
    return frame;
}

// Turns knobs in the current context and mirrors the result in `positions`, pops included, so that
// a step can be repeated from its positions alone. Each step has to be drawn before the next
// Advance, which moves the context on. All choices come from one generator, so a seed repeats its
// walk.
class Walker {
public:
    explicit Walker(unsigned seed) : random(seed), positions(AllKnobs().size()) {
        for (size_t i = 0; i < 3 * positions.size(); ++i) ChoosePosition(i % positions.size());
        EnterState(positions);
    }

    Step Advance() {
        changes.clear();
        do {
            // Noted before the change: when tracking has just been switched off, its position is
            // 0, though the colour is still in the materials.
            const bool tracked = positions[colorMaterial];
            const bool wasTracked = Change();
            // Colour material has left its traces in the materials, as it should.
            if (tracked || wasTracked || positions[colorMaterial]) Turn(positions, Knob::MATERIAL);
        } while (Chance(25));

        // One probe over and over leaves its caches alone; all of them find more that is stale.
        if (Chance(15)) favorite = Below(AllProbes().size());
        // The random probes are inserted in front, so the favourite is drawn last.
        std::vector<size_t> probes = {favorite};
        if (Chance(50))
            for (int i = 0; i < 5; ++i) probes.insert(probes.begin(), Below(AllProbes().size()));
        const WindowEvent event = ClearsWhatIsRead() && Chance(20) ? AnyEvent() : WindowEvent{};
        return {changes, positions, probes, event, {}};
    }

private:
    struct Saved {
        enum { SERVER, CLIENT, MATRIX } stack;
        GLbitfield what;  // the groups, or the matrix mode
        Positions positions;
    };

    size_t Below(size_t limit) { return random() % limit; }
    bool Chance(int percent) { return int(Below(100)) < percent; }

    // False means that a knob at 0 was left there, as its odds decide. A turned knob always moves:
    // half the time to 0, otherwise past its present position. With count 3 and position 1 the sum
    // is 2 or 3, modulo 3, hence 2 or 0. A knob needs at least two positions, or Below would
    // divide by zero.
    bool ChoosePosition(size_t index) {
        const Knob& knob = AllKnobs()[index];
        size_t& position = positions[index];
        if (position == 0 && !Chance(knob.odds)) return false;
        const size_t count = knob.positions.size();
        position = position && Chance(50) ? 0 : (position + 1 + Below(count - 1)) % count;
        return true;
    }

    // Picks go stale where a command brings less than a whole validation, so those come up most.
    size_t AnyKnob() {
        constexpr GLbitfield PARTIAL = GL_CURRENT_BIT | GL_POINT_BIT | GL_LINE_BIT |
                                       GL_POLYGON_BIT | GL_LIGHTING_BIT | GL_DEPTH_BUFFER_BIT;
        // Draws until a knob is accepted: matrix knobs at once, partial ones one time in four,
        // others one in ten.
        for (;;) {
            const size_t index = Below(positions.size());
            const Knob& knob = AllKnobs()[index];
            const bool partial = knob.groups & PARTIAL || knob.clientGroups;
            if (Chance(knob.role == Knob::MATRIX ? 100 : partial ? 25 : 10)) return index;
        }
    }

    // Called after ChoosePosition has refused a knob. It cannot refuse one that is away from 0, so
    // finding a fleeting one here ends the caller's loop.
    size_t NextCandidate() {
        for (int tries = 0; tries < 12; ++tries) {
            const size_t index = Below(positions.size());
            if (positions[index] && AllKnobs()[index].fleeting) return index;
        }
        return AnyKnob();
    }

    // An event leaves the buffers undefined, so the clear must reach all that is read back.
    // Scissoring need not be ruled out, since DrawFrame blanks the pixels outside the box.
    bool ClearsWhatIsRead() const {
        for (const char* name :
             {"colour mask", "depth mask", "stencil mask", "draw buffer", "read buffer"})
            if (positions[KnobNamed(name)]) return false;
        return true;
    }

    // To any place in a tile, at times partly off the screen.
    WindowEvent AnyEvent() {
        const WindowEvent event = {Chance(70)   ? WindowEvent::MOVE
                                   : Chance(50) ? WindowEvent::RESIZE_AND_BACK
                                                : WindowEvent::LOSE_SURFACES,
                                   int(Below(80)) - 8, int(Below(40)) - 8};
        changes += "window event " + std::to_string(event.kind) + " at " + std::to_string(event.x) +
                   ", " + std::to_string(event.y) + "; ";
        return event;
    }

    // The new context gets the same texels as whole images.
    void RetouchBoundTexture() {
        const GLuint name = positions[binding];
        size_t& position = positions[KnobNamed("texture " + std::to_string(name) + " image")];
        // Stays in the same block of IMAGE_EDITIONS positions: if there were four editions,
        // position 6 would become one of 4 to 7.
        position = position - position % IMAGE_EDITIONS + Below(IMAGE_EDITIONS);
        RetouchTexture(name, position);
        changes += "sub-image; ";
    }

    // True when materials came back that were saved while they tracked the colour.
    bool Change() {
        if (!saved.empty() && Chance(12)) return Pop();
        // A push does not end the change; what follows gives the pop something to undo. At most
        // three entries are open at once.
        if (saved.size() < 3 && Chance(12)) Push();
        if (Chance(3)) VisitRenderMode(Chance(50) ? GL_FEEDBACK : GL_SELECT);
        if (Chance(3)) {
            glFlush();
            machine::UseChipFromAnotherProcess();
            changes += "another process; ";
        }
        if (Chance(8)) {
            RetouchBoundTexture();
            return false;
        }

        // In 30 of 100 cases the last knob is turned again, perhaps the one whose groups were just
        // pushed.
        if (Chance(70)) lastKnob = AnyKnob();
        while (!ChoosePosition(lastKnob)) lastKnob = NextCandidate();
        AllKnobs()[lastKnob].positions[positions[lastKnob]]();
        changes += AllKnobs()[lastKnob].name + " = " + std::to_string(positions[lastKnob]) + "; ";
        return false;
    }

    void Push() {
        const Knob& knob = AllKnobs()[lastKnob];
        if (knob.role == Knob::MATRIX) {
            // One matrix entry at a time, because GL guarantees only two levels for the projection
            // and texture stacks.
            for (const Saved& entry : saved)
                if (entry.stack == Saved::MATRIX) return;
            SelectMatrix(knob.matrixMode);
            glPushMatrix();
            saved.push_back({Saved::MATRIX, knob.matrixMode, positions});
        } else if (knob.clientGroups) {
            glPushClientAttrib(knob.clientGroups);
            saved.push_back({Saved::CLIENT, knob.clientGroups, positions});
        } else {
            const GLbitfield some = Chance(50) ? knob.groups & ~GL_ENABLE_BIT : random();
            glPushAttrib(some);
            saved.push_back({Saved::SERVER, some, positions});
        }
        changes += "push; ";
    }

    bool Pop() {
        const Saved entry = saved.back();
        saved.pop_back();
        if (entry.stack == Saved::SERVER) glPopAttrib();
        if (entry.stack == Saved::CLIENT) glPopClientAttrib();
        if (entry.stack == Saved::MATRIX) {
            // The matrix mode may have changed since the push, and glPopMatrix works on the stack
            // of the present mode.
            SelectMatrix(entry.what);
            glPopMatrix();
        }
        changes += "pop " + std::to_string(entry.what) + "; ";

        for (size_t i = 0; i < positions.size(); ++i) {
            const Knob& knob = AllKnobs()[i];
            // Pushing the texture group saves the parameters of bound textures only. A knob of
            // texture 2 keeps its position if texture 1 was bound at the push.
            const bool wasBound =
                knob.texture < 0 || size_t(knob.texture) == entry.positions[binding];
            if (entry.stack == Saved::SERVER   ? knob.groups & entry.what && wasBound
                : entry.stack == Saved::CLIENT ? knob.clientGroups & entry.what
                                               : knob.matrixMode == entry.what)
                positions[i] = entry.positions[i];
        }
        return entry.positions[colorMaterial];
    }

    void VisitRenderMode(GLenum mode) {
        GLfloat values[16];
        GLuint hits[16];
        // GL refuses feedback or selection before its buffer is named. Both arrays live in this
        // call, so GL_RENDER must be back before it returns. An overflow shows only in the result
        // of glRenderMode, which is ignored, and raises no error.
        glFeedbackBuffer(std::size(values), GL_4D_COLOR_TEXTURE, values);
        glSelectBuffer(std::size(hits), hits);
        glRenderMode(mode);
        AllProbes()[favorite]();
        glRenderMode(GL_RENDER);
        Turn(positions, Knob::CURRENT_VALUE);
        changes += "render mode; ";
    }

    const size_t colorMaterial = KnobNamed("GL_COLOR_MATERIAL"), binding = KnobNamed("binding");
    std::mt19937 random;
    Positions positions;
    std::vector<Saved> saved;
    std::string changes;
    size_t lastKnob = 0, favorite = 1;
};

// A context of its own on the target, for as long as it lives.
class FreshContext {
public:
    explicit FreshContext(const GlTarget& target) : context(wglCreateContext(target.Dc())) {
        EXPECT_TRUE(wglMakeCurrent(target.Dc(), context));
    }
    ~FreshContext() {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
    }

private:
    HGLRC context;
};

std::string Describe(const Step& step) {
    std::string text = "after " + step.changes + "probes";
    for (const size_t probe : step.probes) text += " " + std::to_string(probe);
    text += "\nin the state ";
    for (size_t i = 0; i < step.positions.size(); ++i)
        if (step.positions[i])
            text += AllKnobs()[i].name + " = " + std::to_string(step.positions[i]) + "; ";
    return text;
}

void Walk(const GlTarget& target, unsigned walk) {
    // The walk is not interrupted, since binding a context validates everything.
    std::vector<Step> steps;
    const HWND window = WindowFromDC(target.Dc());
    const auto goHome = [window] {
        if (window) Deliver({WindowEvent::MOVE, WindowOptions().x, WindowOptions().y}, window);
    };
    goHome();
    ClearEverything();
    // Walk numbers stay below 100, so different values of random_seed share no walk: 1 gives 100
    // to 102, 125 to 127 and 150 to 152.
    Walker walker(GTEST_FLAG_GET(random_seed) * 100 + walk);
    for (int i = 0; i < STEPS; ++i) {
        Step& step = steps.emplace_back(walker.Advance());
        step.frame = DrawFrame(target, step);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << Describe(step);
    }

    goHome();
    int changed = 0;
    for (int i = 0; i < STEPS; ++i) {
        const Step& step = steps[i];
        FreshContext context(target);
        // Only before the first step: later ones must inherit what their predecessors left in the
        // buffers, as in the walk.
        if (i == 0) ClearEverything();
        EnterState(step.positions);
        const Frame fresh = DrawFrame(target, step);

        SCOPED_TRACE("step " + std::to_string(i) + " " + Describe(step));
        ASSERT_EQ(step.frame.screen, fresh.screen);
        ASSERT_TRUE(step.frame.color == fresh.color);
        ASSERT_TRUE(step.frame.depth == fresh.depth);
        ASSERT_TRUE(step.frame.stencil == fresh.stencil);
        // The fresh frame equals the walk's by now, so this counts frames whose colours differ
        // from the step before.
        changed += i > 0 && fresh.color != steps[i - 1].frame.color;
    }
    EXPECT_GT(changed, STEPS / 10) << "the walk drew next to nothing";
}

class RandomWalk : public testing::TestWithParam<unsigned> {};

TEST_P(RandomWalk, TrueColorWindow) {
    Walk(GlWindow({.width = SIZE,
                   .height = SIZE,
                   .doubleBuffer = true,
                   .depthBits = 24,
                   .stencilBits = 8}),
         GetParam());
}

TEST_P(RandomWalk, PartlyCoveredHighColorWindow) {
    GlWindow window({.width = SIZE, .height = SIZE, .depthBits = 16, .displayBits = 16});
    const RECT rect = window.ScreenRect();
    // Overlaps the ten rightmost columns of the top six rows. The cover stays in place when events
    // move the window.
    const HWND cover = machine::Cover({rect.left + 14, rect.top - 5, rect.right + 5, rect.top + 6});
    Walk(window, 25 + GetParam());
    DestroyWindow(cover);
}

TEST_P(RandomWalk, Bitmap) {
    // Parameters 0, 1 and 2 give 8, 32 and 16 bits.
    const int colorBits[] = {8, 32, 16};
    Walk(GlBitmap({.width = SIZE,
                   .height = SIZE,
                   .colorBits = colorBits[GetParam() % 3],
                   .depthBits = 16,
                   .stencilBits = 8}),
         50 + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomWalk, testing::Range(0u, 3u));

}  // namespace
}  // namespace test
