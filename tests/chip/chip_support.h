// What the chip back end's tests share: reading the command stream, and choosing who draws.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <span>
#include <vector>

#include "machine.h"
#include "support/gl_window.h"
#include "support/steering.h"

namespace test {

struct Command {
    uint32_t header;
    std::vector<uint32_t> data;

    bool IsRegisterWrite() const { return header >> 24 == 0x96; }
    bool IsVertexRun() const { return header >> 28 == 0x8; }
    unsigned Count() const { return header >> 16 & 0xFF; }
    unsigned Low() const { return header & 0xFF; }
};

inline std::vector<Command> Parse(std::span<const uint32_t> words) {
    std::vector<Command> commands;
    while (!words.empty()) {
        Command command{words[0], {}};
        size_t size = command.IsRegisterWrite() ? command.Count() : 0;
        if (command.IsVertexRun()) size = command.Count() * (10 - std::popcount(command.Low()));
        command.data.assign(words.begin() + 1, words.begin() + 1 + size);
        commands.push_back(command);
        words = words.subspan(1 + size);
    }
    return commands;
}

// The words that `draw` sends.
inline machine::CommandWords WordsOf(const std::function<void()>& draw) {
    glFlush();
    machine::RecordCommands();
    draw();
    glFlush();
    return machine::TakeCommandWords();
}

inline std::vector<Command> RunsOf(const std::function<void()>& draw) {
    std::vector<Command> commands = Parse(WordsOf(draw));
    std::erase_if(commands, [](const Command& command) { return !command.IsVertexRun(); });
    return commands;
}

// Both draw on a cleared window that has a stencil buffer, whose test sends drawing to software.
// Each fails the test if the other did the drawing.
inline Image DrawOnChip(const GlWindow& window, const std::function<void()>& draw) {
    ClearTo({40, 80, 120, 160}, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_FALSE(RunsOf(draw).empty()) << "drawn in software";
    return window.Read();
}

inline Image DrawInSoftware(const GlWindow& window, const std::function<void()>& draw) {
    ClearTo({40, 80, 120, 160}, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    EXPECT_TRUE(RunsOf(draw).empty()) << "drawn on the chip";
    glDisable(GL_STENCIL_TEST);
    return window.Read();
}

inline void FillRect(Rgba color, int x, int y, int width, int height) {
    SetColor(color);
    glRecti(x, y, x + width, y + height);
}

// A 2 x 2 texture of red, green, blue and white, unfiltered.
inline void EnableQuarteredTexture() {
    const Rgba texels[] = {RED, GREEN, BLUE, WHITE};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
}

}  // namespace test
