// A seeded random caller of every entry point, with window events between the calls. The
// sanitizers, the strict chip and the machine's accounts are its judges, and so is the x87: each
// call and event runs under a control word of the test's choosing, and must hand it back with
// nothing pending. What the calls answer and draw under one word they must under any other.
// TRACE_CALLS=1 prints each call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>

#include "core/float_mode.h"
#include "machine.h"
#include "random_arguments.h"
#include "support/float_mode.h"
#include "support/gl_window.h"

namespace {

using namespace test;

constexpr int CALLS_PER_CONTEXT = 1000;
constexpr COLORREF UNDRAWN_SCREEN = RGB(40, 90, 160);
// What a call writes through its pointer that goes into the account of answers.
constexpr size_t ANSWER_BYTES = 256;

const bool tracing = std::getenv("TRACE_CALLS");

// The control words of a run: that of the commands which stay on the caller's word, and that of
// every other call and event. Only the former can be held to a word that unmasks every exception,
// the inexact result and denormal operands too.
struct Words {
    uint16_t callerWord = USUAL_WORD;
    uint16_t otherWord = USUAL_WORD;
};

// What a run answered and drew, to compare with another run of the same seed.
struct Outcome {
    std::vector<uint64_t> answers;  // the account after each call
    std::vector<std::string> names;
    std::vector<uint32_t> pixels;  // every buffer of each context at its end
};

// Runs the calls under the words of the run, and keeps the account.
class Judge {
public:
    explicit Judge(Words words) : words_(words) {}

    template <class Calls>
    void Run(const std::string& what, bool onCallerWord, Calls&& calls) {
        const testing::AssertionResult handedBack =
            RunsUnder(onCallerWord ? words_.callerWord : words_.otherWord, calls);
        if (!handedBack && failures_++ < 20)
            ADD_FAILURE() << what << ", call " << outcome_.answers.size() << ": "
                          << handedBack.message();
    }

    void Answer(const void* bytes, size_t size) {
        for (size_t i = 0; i < size; i++)
            account_ = (account_ ^ static_cast<const uint8_t*>(bytes)[i]) * FNV_PRIME;
    }

    void Called(const std::string& name) {
        outcome_.answers.push_back(account_);
        outcome_.names.push_back(name);
    }

    Outcome& Result() { return outcome_; }

private:
    static constexpr uint64_t FNV_OFFSET = 0xCBF29CE484222325, FNV_PRIME = 0x100000001B3;

    Words words_;
    uint64_t account_ = FNV_OFFSET;
    int failures_ = 0;
    Outcome outcome_;
};

struct Command {
    std::string name;
    std::function<void(RandomArguments&, Judge&)> call;
};

template <class T>
void Print(T value) {
    if constexpr (std::is_pointer_v<T>)
        std::cerr << ' ' << static_cast<const void*>(value);
    else
        std::cerr << ' ' << +value;
}

// A parameter through which the call writes its answers.
template <class T>
constexpr bool IS_OUTPUT = std::is_pointer_v<T> && !std::is_const_v<std::remove_pointer_t<T>>;

// `names` is the argument list as the API list spells it.
template <class Result, class... Args>
Command MakeCommand(const std::string& name, std::string names,
                    Result(APIENTRY* procedure)(Args...), bool onCallerWord) {
    std::erase_if(names, [](char c) { return c == '(' || c == ')' || c == ','; });
    std::vector<const ArgumentRule*> rules;
    std::istringstream words(names);
    for (std::string parameter; words >> parameter;)
        rules.push_back(FindArgumentRule(name, parameter));
    // Its answers are addresses, of arrays made anew for each run.
    const bool answersAddresses = name.starts_with("GetPointerv");
    const bool answersThroughOutput = (IS_OUTPUT<Args> || ...) || name == "RenderMode";
    return {
        name, [=](RandomArguments& random, Judge& judge) {
            [[maybe_unused]] auto rule = rules.begin();
            std::tuple<Args...> arguments;
            std::apply([&](Args&... values) { (random.Fill(values, *rule++), ...); }, arguments);
            if (tracing) {
                std::cerr << "gl" << name;
                std::apply([](Args... values) { (Print(values), ...); }, arguments);
                std::cerr << std::endl;
            }
            if constexpr (std::is_void_v<Result>) {
                judge.Run(name, onCallerWord, [&] { std::apply(procedure, arguments); });
            } else {
                Result result{};
                judge.Run(name, onCallerWord, [&] { result = std::apply(procedure, arguments); });
                if constexpr (std::is_pointer_v<Result>) {
                    if (result)
                        judge.Answer(result, std::strlen(reinterpret_cast<const char*>(result)));
                } else {
                    judge.Answer(&result, sizeof result);
                }
            }
            if (answersAddresses) random.ForgetOutput(ANSWER_BYTES);
            if (answersThroughOutput) judge.Answer(random.Output(), ANSWER_BYTES);
            judge.Called(name);
        }};
}

class RandomCaller {
public:
    RandomCaller(unsigned seed, Words words) : random_(seed), judge_(words) {
#define GL_ENTRY(Result, Name, parameters, arguments, InList)    \
    commands_.push_back(MakeCommand(#Name, #arguments, gl##Name, \
                                    kestrel::RUNS_ON_CALLER_WORD<kestrel::gl##Name>));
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
        doubleBuffer_ = false;
        if (random_.OneIn(4)) {
            const int colorBits = Pick({8, 16, 32});
            const bool topDown = random_.OneIn(2);
            Event("a bitmap is made", [&] {
                bitmap.reset(new GlBitmap({.width = WIDTH,
                                           .height = HEIGHT,
                                           .colorBits = colorBits,
                                           .topDown = topDown,
                                           .depthBits = depthBits,
                                           .stencilBits = stencilBits,
                                           .accumBits = colorBits == 8 ? 0 : accumBits}));
            });
        } else {
            doubleBuffer_ = random_.OneIn(2);
            const int displayBits = Pick({16, 32});
            Event("a window is made", [&] {
                window_.reset(new GlWindow({.width = WIDTH,
                                            .height = HEIGHT,
                                            .doubleBuffer = doubleBuffer_,
                                            .depthBits = depthBits,
                                            .stencilBits = stencilBits,
                                            .accumBits = accumBits,
                                            .displayBits = displayBits}));
            });
        }
        const GlTarget& target = bitmap ? static_cast<GlTarget&>(*bitmap) : *window_;
        dc_ = target.Dc();
        contexts_[0] = target.Context();
        Event("a second context is made", [&] {
            contexts_[1] = wglCreateContext(dc_);
            wglShareLists(contexts_[0], contexts_[1]);
        });
        for (const HGLRC context : {contexts_[1], contexts_[0]}) Prime(context);

        for (calls_ = 0; calls_ < CALLS_PER_CONTEXT;) Step();

        Event("the machine is left alone", [&] {
            machine::StopFailing();
            Uncover();
        });
        ReadBuffers();
        Event("the contexts and the target go", [&] {
            wglDeleteContext(contexts_[1]);
            wglDeleteContext(contexts_[0]);
            window_.reset();
            bitmap.reset();
        });
    }

    Outcome& Result() { return judge_.Result(); }

private:
    static constexpr int WIDTH = 29, HEIGHT = 23;

    // Not a command of the list: it runs under the word of all but those that stay on the
    // caller's.
    template <class Calls>
    void Event(const std::string& what, Calls&& calls) {
        Note(what);
        judge_.Run(what, false, calls);
    }

    // Each buffer of the target as its first context reads it, whatever state the calls left.
    void ReadBuffers() {
        constexpr uint32_t UNREAD = 0xDEADBEEF;
        constexpr GLenum PACK_DEFAULTS[][2] = {{GL_PACK_SWAP_BYTES, 0},  {GL_PACK_LSB_FIRST, 0},
                                               {GL_PACK_ROW_LENGTH, 0},  {GL_PACK_SKIP_ROWS, 0},
                                               {GL_PACK_SKIP_PIXELS, 0}, {GL_PACK_ALIGNMENT, 4}};
        constexpr GLenum TRANSFER_DEFAULTS[][2] = {
            {GL_MAP_COLOR, 0},   {GL_MAP_STENCIL, 0}, {GL_INDEX_SHIFT, 0}, {GL_INDEX_OFFSET, 0},
            {GL_RED_SCALE, 1},   {GL_GREEN_SCALE, 1}, {GL_BLUE_SCALE, 1},  {GL_ALPHA_SCALE, 1},
            {GL_DEPTH_SCALE, 1}, {GL_RED_BIAS, 0},    {GL_GREEN_BIAS, 0},  {GL_BLUE_BIAS, 0},
            {GL_ALPHA_BIAS, 0},  {GL_DEPTH_BIAS, 0}};
        constexpr GLenum READS[][2] = {{GL_RGBA, GL_UNSIGNED_BYTE},
                                       {GL_COLOR_INDEX, GL_UNSIGNED_INT},
                                       {GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
                                       {GL_STENCIL_INDEX, GL_UNSIGNED_INT}};
        std::vector<uint32_t>& pixels = Result().pixels;
        const size_t first = pixels.size();
        pixels.resize(first + std::size(READS) * WIDTH * HEIGHT, UNREAD);
        Event("the buffers are read", [&] {
            wglMakeCurrent(dc_, contexts_[0]);
            glEnd();
            glEndList();
            glRenderMode(GL_RENDER);
            for (const auto& [name, value] : PACK_DEFAULTS) glPixelStorei(name, GLint(value));
            for (const auto& [name, value] : TRANSFER_DEFAULTS)
                glPixelTransferi(name, GLint(value));
            glReadBuffer(doubleBuffer_ ? GL_BACK : GL_FRONT);
            uint32_t* to = &pixels[first];
            for (const auto& [format, type] : READS) {
                glReadPixels(0, 0, WIDTH, HEIGHT, format, type, to);
                to += WIDTH * HEIGHT;
            }
            glGetError();
        });
    }

    int Pick(std::initializer_list<int> values) {
        return values.begin()[random_.Below(values.size())];
    }

    void Call(const Command& command) {
        command.call(random_, judge_);
        calls_++;
    }

    void Call(std::string_view name) { Call(*std::ranges::find(commands_, name, &Command::name)); }

    // No array may be enabled without a pointer; and a texture is seldom complete by chance.
    void Prime(HGLRC context) {
        const void* values;
        random_.Fill(values, nullptr);
        Event("the arrays and a texture are primed", [&] {
            wglMakeCurrent(dc_, context);
            glInterleavedArrays(GL_T2F_C4F_N3F_V3F, 0, values);
            glIndexPointer(GL_FLOAT, 0, values);
            glEdgeFlagPointer(0, values);
            for (int level = 0; level < 4; level++)
                glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, 8 >> level, 8 >> level, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, values);
        });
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
        Event("back to render mode, identity matrices and a plain viewport", [] {
            glRenderMode(GL_RENDER);
            for (const GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
                glMatrixMode(mode);
                glLoadIdentity();
            }
            glViewport(0, 0, WIDTH, HEIGHT);
        });
    }

    void Uncover() {
        if (cover_) DestroyWindow(cover_);
        cover_ = nullptr;
    }

    void DisturbMachine() {
        const int x = random_.Below(90) - 30, y = random_.Below(70) - 20;
        const int event = random_.Below(window_ ? 12 : 3);
        const int choice = random_.Below(8), width = random_.Below(70), height = random_.Below(50);
        const int bits = Pick({16, 32, 16, 32, 8}), allocation = 1 + random_.Below(4);
        const std::string what = "event " + std::to_string(event) + " at " + std::to_string(x) +
                                 ", " + std::to_string(y);
        if (event == 11) {
            Event("the screen saver starts", [] { machine::StartScreenSaver(); });
            for (int i = 0; i < 20; i++) Call(commands_[random_.Below(commands_.size())]);
            return Event("the screen saver ends", [] { machine::StopScreenSaver(); });
        }
        Event(what, [&] {
            switch (event) {
                case 0: wglMakeCurrent(dc_, contexts_[choice % 2]); break;
                case 1: machine::Fail(machine::Call::ALLOCATION, allocation); break;
                case 2: SwapBuffers(dc_); break;
                case 3: window_->Move(choice ? x : 790, y); break;
                case 4: window_->Move(x, y, width, height); break;
                case 5:
                    Uncover();
                    cover_ = machine::Cover({x, y, x + 25, y + 25});
                    break;
                case 6: SetFocus(choice % 2 ? window_->Handle() : nullptr); break;
                case 7: machine::LoseSurfaces(); break;
                case 8: machine::UseChipFromAnotherProcess(); break;
                case 9: machine::ChangeDisplayMode({800, 600, bits}); break;
                case 10: machine::Fail(machine::Call::SURFACE_CREATION); break;
            }
        });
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
    bool doubleBuffer_;
    int calls_;
    Judge judge_;
};

Outcome RunRandomCalls(unsigned seed, int calls, Words words = {}) {
    GlWindow();
    // Until it is drawn, a new window's front buffer is the screen beneath it, where windows of
    // earlier runs were: painted alike before each run, so that what it shows is the seed's.
    machine::FillScreen(UNDRAWN_SCREEN);
    const machine::Resources before = machine::LiveResources();
    RandomCaller caller(seed, words);
    for (int done = 0; done < calls; done += CALLS_PER_CONTEXT) {
        caller.RunContext();
        EXPECT_EQ(machine::LiveResources(), before) << "after " << done << " calls";
        if (testing::Test::HasFatalFailure() || machine::LiveResources() != before) break;
    }
    return std::move(caller.Result());
}

class RandomCalls : public testing::TestWithParam<int> {};

TEST_P(RandomCalls, NeverCrashHangOrLeak) { RunRandomCalls(GetParam(), 10'000); }

INSTANTIATE_TEST_SUITE_P(Seed, RandomCalls, testing::Range(1, 7));

// Where two runs part: the first call whose answers differ, and how many values read back differ.
// Empty when they are alike.
std::string Parting(const Outcome& left, const Outcome& right) {
    if (left.answers.size() != right.answers.size())
        return "one run made " + std::to_string(left.answers.size()) + " calls, the other " +
               std::to_string(right.answers.size());
    std::string parting;
    const auto [at, other] = std::ranges::mismatch(left.answers, right.answers);
    if (at != left.answers.end())
        parting = "the answers part at call " + std::to_string(at - left.answers.begin()) + ", gl" +
                  left.names[at - left.answers.begin()] + "; ";
    if (left.pixels.size() != right.pixels.size())
        return parting + "the buffers read back differ in size";
    int differences = 0;
    for (size_t i = 0; i < left.pixels.size(); i++)
        differences += left.pixels[i] != right.pixels[i];
    if (differences)
        parting += std::to_string(differences) + " of " + std::to_string(left.pixels.size()) +
                   " values read back differ";
    return parting;
}

void ExpectSameOutcome(const Outcome& left, const Outcome& right) {
    EXPECT_EQ(Parting(left, right), "");
}

constexpr int CALLS_UNDER_A_WORD = 5'000;

class RandomRepeats : public testing::TestWithParam<int> {};

// Else a comparison of two words would say nothing.
TEST_P(RandomRepeats, TheSameSeedCallsAnswersAndDrawsTheSameTwice) {
    const Outcome first = RunRandomCalls(GetParam(), CALLS_UNDER_A_WORD);
    const Outcome second = RunRandomCalls(GetParam(), CALLS_UNDER_A_WORD);
    ASSERT_GE(first.answers.size(), size_t(CALLS_UNDER_A_WORD));
    ExpectSameOutcome(first, second);
}

INSTANTIATE_TEST_SUITE_P(Seed, RandomRepeats, testing::Values(1, 2));

struct WordCase {
    const char* name;
    Words words;
};

const WordCase WORD_CASES[] = {
    {"Trapping", {TRAPPING_WORD, TRAPPING_WORD}},
    {"TowardZero", {TOWARD_ZERO_WORD, TOWARD_ZERO_WORD}},
    {"Single", {SINGLE_WORD, SINGLE_WORD}},
    {"UnmaskedOnCallerWord", {UNMASKED_WORD, TRAPPING_WORD}},
};

class RandomWords : public testing::TestWithParam<std::tuple<int, WordCase>> {};

TEST_P(RandomWords, NeverTrapHandTheWordBackAndAnswerAsUnderTheUsualWord) {
    const auto& [seed, word] = GetParam();
    const Outcome usual = RunRandomCalls(seed, CALLS_UNDER_A_WORD);
    const Outcome other = RunRandomCalls(seed, CALLS_UNDER_A_WORD, word.words);
    ExpectSameOutcome(usual, other);
}

INSTANTIATE_TEST_SUITE_P(SeedWord, RandomWords,
                         testing::Combine(testing::Values(1, 2, 3), testing::ValuesIn(WORD_CASES)),
                         [](const auto& info) {
                             return std::get<1>(info.param).name +
                                    std::to_string(std::get<0>(info.param));
                         });

// For a long run: --gtest_also_run_disabled_tests --gtest_filter='*LongRun' --gtest_random_seed=N
TEST(RandomCallsByHand, DISABLED_LongRun) { RunRandomCalls(GTEST_FLAG_GET(random_seed), 100'000); }

// For a campaign, in one process, so that each seed also runs after the others: each seed of
// RANDOM_SEEDS (FIRST-LAST) twice under the usual word, then under one of the others in turn.
// --gtest_also_run_disabled_tests --gtest_filter='*Campaign', with RANDOM_SEEDS set.
TEST(RandomCallsByHand, DISABLED_Campaign) {
    const char* range = std::getenv("RANDOM_SEEDS");
    ASSERT_TRUE(range) << "RANDOM_SEEDS=FIRST-LAST";
    unsigned first = 0, last = 0;
    ASSERT_EQ(std::sscanf(range, "%u-%u", &first, &last), 2) << range;
    int parted = 0;
    for (unsigned seed = first; seed <= last && !testing::Test::HasFatalFailure(); seed++) {
        const WordCase& word = WORD_CASES[seed % std::size(WORD_CASES)];
        const Outcome usual = RunRandomCalls(seed, CALLS_UNDER_A_WORD);
        const std::string again = Parting(usual, RunRandomCalls(seed, CALLS_UNDER_A_WORD));
        const std::string other =
            Parting(usual, RunRandomCalls(seed, CALLS_UNDER_A_WORD, word.words));
        parted += !again.empty() || !other.empty();
        if (!again.empty()) ADD_FAILURE() << "seed " << seed << " again: " << again;
        if (!other.empty()) ADD_FAILURE() << "seed " << seed << " " << word.name << ": " << other;
    }
    std::cout << parted << " of " << last - first + 1 << " seeds parted" << std::endl;
}

}  // namespace
