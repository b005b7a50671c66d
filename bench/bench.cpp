// Prints the driver's costs beside their budgets. Time says little under emulation, so each
// scenario is run again under an instruction counter, for N and for 2N frames, and the two are
// subtracted.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine.h"
#include "scenarios.h"

namespace {

constexpr int FRAMES = 3;

int RunFrames(const bench::Scenario& scenario, int frames) {
    machine::DiscardCommands(true);
    test::GlWindow window(scenario.window);
    const bench::Frame frame = scenario.prepare();
    for (int i = 0; i < frames; i++) {
        frame();
        glFinish();
    }
    return glGetError() != GL_NO_ERROR;
}

double CountInstructions(const std::string& self, int scenario, int frames) {
    const std::string command = "qemu-i386 -plugin '" INSTRUCTION_COUNTER "' '" + self + "' " +
                                std::to_string(scenario) + " " + std::to_string(frames);
    FILE* output = popen(command.c_str(), "r");
    double count;
    if (output && fscanf(output, "%lf", &count) == 1 && pclose(output) == 0) return count;
    fprintf(stderr, "failed: %s\n", command.c_str());
    exit(1);
}

void PrintRow(const char* name, double measured, double budget, int decimals,
              const std::string& unit) {
    printf("%-42s %9.*f %9.*f  %s%s\n", name, decimals, measured, decimals, budget, unit.c_str(),
           measured > budget ? "  (over)" : "");
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3) return RunFrames(bench::Scenarios()[atoi(argv[1])], atoi(argv[2]));

    printf("%-42s %9s %9s\n", "", "measured", "budget");
    for (int index = 0; const bench::Scenario& scenario : bench::Scenarios()) {
        const double extra = CountInstructions(argv[0], index, 2 * FRAMES) -
                             CountInstructions(argv[0], index, FRAMES);
        PrintRow(scenario.name, extra / FRAMES / scenario.unitsPerFrame, scenario.budget, 0,
                 std::string("instructions a ") + scenario.unit);
        index++;
    }
    machine::DiscardCommands(true);
    PrintRow("command words of a strip", bench::CommandWordsPerStripVertex(), 1.07, 3,
             "vertices a triangle");
    PrintRow("a context's memory", bench::ContextMegabytes(), 2, 3, "MB");
}
