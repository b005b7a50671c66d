// A seeded random caller of every entry point, with window events between the calls. The
// sanitizers, the strict chip and the machine's accounts are its judges. TRACE_CALLS=1 prints each
// call.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>

#include "machine.h"
#include "random_arguments.h"
#include "support/gl_window.h"

namespace {

using namespace test;

constexpr int CALLS_PER_CONTEXT = 1000;

const bool tracing = std::getenv("TRACE_CALLS");

struct Command {
    std::string name;
    std::function<void(RandomArguments&)> call;
};

template <class T>
void Print(T value) {
    if constexpr (std::is_pointer_v<T>)
        std::cerr << ' ' << static_cast<const void*>(value);
    else
        std::cerr << ' ' << +value;
}

// `names` is the argument list as the API list spells it.
template <class Result, class... Args>
Command MakeCommand(const std::string& name, std::string names,
                    Result(APIENTRY* procedure)(Args...)) {
    std::erase_if(names, [](char c) { return c == '(' || c == ')' || c == ','; });
    std::vector<const ArgumentRule*> rules;
    std::istringstream words(names);
    for (std::string parameter; words >> parameter;)
        rules.push_back(FindArgumentRule(name, parameter));
    return {name, [=]([[maybe_unused]] RandomArguments& random) {
                [[maybe_unused]] auto rule = rules.begin();
                const std::tuple<Args...> arguments{random.Make<Args>(*rule++)...};
                if (tracing) {
                    std::cerr << "gl" << name;
                    std::apply([](Args... values) { (Print(values), ...); }, arguments);
                    std::cerr << std::endl;
                }
                std::apply(procedure, arguments);
            }};
}

class RandomCaller {
public:
    explicit RandomCaller(unsigned seed) : random_(seed) {
#define GL_ENTRY(Result, Name, parameters, arguments, InList) \
    commands_.push_back(MakeCommand(#Name, #arguments, gl##Name));
#include <GL/entry_points.inc>
        for (const Command& command : commands_) {
            const auto is = [&](const char* prefix) {
                return command.name.starts_with(prefix) &&
                       command.name.find("Pointer") == std::string::npos;
            };
            if (is("Vertex") || is("Color3") || is("Color4") || is("Normal") || is("TexCoord") ||
                is("Eval") || is("Material"))
                inPrimitive_.push_back(&command);
        }
    }

    // A fresh target, and two contexts on it that share their lists and textures.
    void RunContext() {
        const int depthBits = Pick({0, 16, 24}), stencilBits = depthBits ? Pick({0, 8}) : 0;
        const int accumBits = Pick({0, 64});
        std::unique_ptr<GlBitmap> bitmap;
        if (random_.OneIn(4)) {
            const int colorBits = Pick({8, 16, 32});
            bitmap.reset(new GlBitmap({.width = 29,
                                       .height = 23,
                                       .colorBits = colorBits,
                                       .topDown = random_.OneIn(2),
                                       .depthBits = depthBits,
                                       .stencilBits = stencilBits,
                                       .accumBits = colorBits == 8 ? 0 : accumBits}));
        } else {
            window_.reset(new GlWindow({.width = 29,
                                        .height = 23,
                                        .doubleBuffer = random_.OneIn(2),
                                        .depthBits = depthBits,
                                        .stencilBits = stencilBits,
                                        .accumBits = accumBits,
                                        .displayBits = Pick({16, 32})}));
        }
        const GlTarget& target = bitmap ? static_cast<GlTarget&>(*bitmap) : *window_;
        dc_ = target.Dc();
        contexts_[0] = target.Context();
        contexts_[1] = wglCreateContext(dc_);
        wglShareLists(contexts_[0], contexts_[1]);
        for (const HGLRC context : {contexts_[1], contexts_[0]}) {
            wglMakeCurrent(dc_, context);
            Prime();
        }

        for (calls_ = 0; calls_ < CALLS_PER_CONTEXT;) Step();

        machine::StopFailing();
        Uncover();
        wglDeleteContext(contexts_[1]);
        wglDeleteContext(contexts_[0]);
        window_.reset();
    }

private:
    int Pick(std::initializer_list<int> values) {
        return values.begin()[random_.Below(values.size())];
    }

    void Call(const Command& command) {
        command.call(random_);
        calls_++;
    }

    void Call(std::string_view name) { Call(*std::ranges::find(commands_, name, &Command::name)); }

    // No array may be enabled without a pointer; and a texture is seldom complete by chance.
    void Prime() {
        const void* values = random_.Make<const void*>(nullptr);
        glInterleavedArrays(GL_T2F_C4F_N3F_V3F, 0, values);
        glIndexPointer(GL_FLOAT, 0, values);
        glEdgeFlagPointer(0, values);
        for (int level = 0; level < 4; level++)
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, 8 >> level, 8 >> level, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, values);
    }

    void Step() {
        const int choice = random_.Below(100);
        if (choice < 50) return Call(commands_[random_.Below(commands_.size())]);
        if (choice < 78) {
            static const char* const FREQUENT[] = {
                "Enable",     "Enable",       "Enable",     "Disable",     "Disable",
                "DrawArrays", "DrawElements", "CallList",   "TexImage2D",  "TexParameteri",
                "TexEnvi",    "DrawPixels",   "CopyPixels", "RasterPos2f", "Bitmap",
                "Clear",      "PolygonMode",  "LineWidth",  "Rectf",       "NewList"};
            return Call(FREQUENT[random_.Below(std::size(FREQUENT))]);
        }
        if (choice < 84) return DrawPrimitive();
        if (choice < 90) return Call("End");
        if (choice < 95) return Call("EndList");
        if (choice < 98) return Sober();
        DisturbMachine();
    }

    void DrawPrimitive() {
        Call("Begin");
        for (int i = random_.Below(random_.OneIn(10) ? 100 : 8); i >= 0; i--) {
            Call(random_.OneIn(3) ? "Vertex3f" : "Vertex2f");
            if (random_.OneIn(2)) Call(*inPrimitive_[random_.Below(inPrimitive_.size())]);
            if (random_.OneIn(30)) Step();
        }
        if (!random_.OneIn(10)) Call("End");
    }

    // Leaves the states in which nothing would be drawn for a long time.
    void Sober() {
        Note("back to render mode, identity matrices and a plain viewport");
        glRenderMode(GL_RENDER);
        for (const GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glLoadIdentity();
        }
        glViewport(0, 0, 29, 23);
    }

    void Uncover() {
        if (cover_) DestroyWindow(cover_);
        cover_ = nullptr;
    }

    void DisturbMachine() {
        const int x = random_.Below(90) - 30, y = random_.Below(70) - 20;
        const int event = random_.Below(window_ ? 12 : 3);
        Note("event " + std::to_string(event) + " at " + std::to_string(x) + ", " +
             std::to_string(y));
        switch (event) {
            case 0: wglMakeCurrent(dc_, contexts_[random_.Below(2)]); break;
            case 1: machine::Fail(machine::Call::ALLOCATION, 1 + random_.Below(4)); break;
            case 2: SwapBuffers(dc_); break;
            case 3: window_->Move(random_.OneIn(8) ? 790 : x, y); break;
            case 4: window_->Move(x, y, random_.Below(70), random_.Below(50)); break;
            case 5:
                Uncover();
                cover_ = machine::Cover({x, y, x + 25, y + 25});
                break;
            case 6: SetFocus(random_.OneIn(2) ? window_->Handle() : nullptr); break;
            case 7: machine::LoseSurfaces(); break;
            case 8: machine::UseChipFromAnotherProcess(); break;
            case 9: machine::ChangeDisplayMode({800, 600, Pick({16, 32, 16, 32, 8})}); break;
            case 10: machine::Fail(machine::Call::SURFACE_CREATION); break;
            case 11:
                machine::StartScreenSaver();
                for (int i = 0; i < 20; i++) Call(commands_[random_.Below(commands_.size())]);
                Note("the screen saver ends");
                machine::StopScreenSaver();
                break;
        }
    }

    static void Note(const std::string& text) {
        if (tracing) std::cerr << "-- " << text << std::endl;
    }

    RandomArguments random_;
    std::vector<Command> commands_;
    std::vector<const Command*> inPrimitive_;
    std::unique_ptr<GlWindow> window_;
    HDC dc_;
    HGLRC contexts_[2];
    HWND cover_ = nullptr;
    int calls_;
};

void RunRandomCalls(unsigned seed, int calls) {
    GlWindow();
    const machine::Resources before = machine::LiveResources();
    RandomCaller caller(seed);
    for (int done = 0; done < calls; done += CALLS_PER_CONTEXT) {
        caller.RunContext();
        ASSERT_EQ(machine::LiveResources(), before) << "after " << done << " calls";
    }
}

class RandomCalls : public testing::TestWithParam<int> {};

TEST_P(RandomCalls, NeverCrashHangOrLeak) { RunRandomCalls(GetParam(), 10'000); }

INSTANTIATE_TEST_SUITE_P(Seed, RandomCalls, testing::Range(1, 7));

// For a long run: --gtest_also_run_disabled_tests --gtest_filter='*LongRun' --gtest_random_seed=N
TEST(RandomCallsByHand, DISABLED_LongRun) { RunRandomCalls(GTEST_FLAG_GET(random_seed), 100'000); }

}  // namespace
