// The bench measures in children: the bench program again, under the emulator and the instruction
// counter, with the driver of one build. Several children run side by side.
#pragma once

#include <cstdio>
#include <string>

namespace bench {

// A build of the driver that a child runs with.
struct Build {
    const char* title;
    std::string dll;  // loaded as the driver; empty for the host build linked into the bench
};

class Child {
public:
    // Starts the bench with `arguments` under the emulator, given `emulatorOptions`.
    Child(const Build& build, const std::string& emulatorOptions, const std::string& arguments);
    Child(const Child&) = delete;
    ~Child();

    // Waits for the child to end. A child that fails ends the bench.
    std::string Output();

private:
    std::string command_;
    FILE* output_;
};

// The emulator's options that count the instructions, in total or (with "blocks=on") by block.
std::string CounterOptions(const char* argument = nullptr);

// The bench program itself.
const std::string& Self();

}  // namespace bench
