// Prints the driver's costs beside their budgets, for the host build and for kestrel.dll side by
// side, or where one scenario's instructions go, procedure by procedure. Time says little under
// emulation, so each scenario runs in children under an instruction counter, for N and for 2N
// frames, and the two counts are subtracted.
//
//     bench --dll FILE                                  the table
//     bench --dll FILE --symbols FILE --profile ROW     the profile of one row, by index or name
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "children.h"
#include "machine.h"
#include "profile.h"
#include "scenarios.h"

namespace {

constexpr int FRAMES = 3;

// ---- In a child

int RunFrames(const bench::Scenario& scenario, int frames) {
    machine::DiscardCommands(true);
    {
        test::GlWindow window(scenario.window);
        const bench::Frame frame = scenario.prepare();
        for (int i = 0; i < frames; i++) {
            frame();
            glFinish();
        }
        if (glGetError() != GL_NO_ERROR) return 1;
    }
    return 0;
}

struct Measure {
    const char* name;
    const char* unit;
    double budget;
    int decimals;
    double (*measure)();
};

const Measure MEASURES[] = {
    {"command words of a strip", "vertices a triangle", 1.07, 3, bench::CommandWordsPerStripVertex},
    {"a context's memory", "MB", 2, 3, bench::ContextMegabytes},
};

// ---- In the bench

[[noreturn]] void Usage() {
    fprintf(stderr, "usage: bench --dll FILE [--symbols FILE --profile ROW]\n");
    exit(2);
}

// A row by its index, or by a part of its name that no other row has.
int FindScenario(const std::string& key) {
    const auto scenarios = bench::Scenarios();
    std::vector<int> found;
    for (int i = 0; i < int(scenarios.size()); i++) {
        if (key == std::to_string(i)) return i;
        if (std::string_view(scenarios[i].name).find(key) != std::string_view::npos)
            found.push_back(i);
    }
    if (found.size() == 1) return found[0];
    fprintf(stderr, "no one row is \"%s\"; the rows are:\n", key.c_str());
    for (int i = 0; i < int(scenarios.size()); i++)
        fprintf(stderr, "%4d  %s\n", i, scenarios[i].name);
    exit(2);
}

std::string FramesArguments(int scenario, int frames) {
    return "--frames " + std::to_string(scenario) + " " + std::to_string(frames);
}

double Number(const std::string& output) { return std::strtod(output.c_str(), nullptr); }

// A figure is over when it is over as shown.
void PrintRow(const char* name, std::span<const double> figures, double budget, int decimals,
              const char* unit) {
    const double step = std::pow(10, -decimals);
    printf("%-42s", name);
    for (const double figure : figures)
        printf(" %11.*f%-5s", decimals, figure,
               std::round(figure / step) * step > budget ? " over" : "");
    printf(" %9.*f  %s\n", decimals, budget, unit);
    fflush(stdout);
}

void PrintTable(std::span<const bench::Build> builds) {
    printf("%-42s", "");
    for (const bench::Build& build : builds) printf(" %11s%5s", build.title, "");
    printf(" %9s\n", "budget");

    for (int index = 0; const bench::Scenario& scenario : bench::Scenarios()) {
        std::vector<std::unique_ptr<bench::Child>> children;
        for (const bench::Build& build : builds)
            for (const int frames : {FRAMES, 2 * FRAMES})
                children.push_back(std::make_unique<bench::Child>(build, bench::CounterOptions(),
                                                                  FramesArguments(index, frames)));
        std::vector<double> figures;
        for (size_t i = 0; i < builds.size(); i++) {
            const double once = Number(children[2 * i]->Output());
            const double twice = Number(children[2 * i + 1]->Output());
            figures.push_back((twice - once) / FRAMES / scenario.unitsPerFrame);
        }
        const std::string unit = std::string("instructions a ") + scenario.unit;
        PrintRow(scenario.name, figures, scenario.budget, 0, unit.c_str());
        index++;
    }
    for (int index = 0; const Measure& measure : MEASURES) {
        std::vector<std::unique_ptr<bench::Child>> children;
        for (const bench::Build& build : builds)
            children.push_back(
                std::make_unique<bench::Child>(build, "", "--measure " + std::to_string(index)));
        std::vector<double> figures;
        for (const auto& child : children) figures.push_back(Number(child->Output()));
        PrintRow(measure.name, figures, measure.budget, measure.decimals, measure.unit);
        index++;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto option = [&](const char* name) -> std::string {
        for (size_t i = 0; i + 1 < arguments.size(); i++)
            if (arguments[i] == name) return arguments[i + 1];
        return "";
    };

    if (arguments.size() >= 3 && arguments[0] == "--frames") {
        const int status =
            RunFrames(bench::Scenarios()[std::stoi(arguments[1])], std::stoi(arguments[2]));
        if (arguments.size() == 4 && arguments[3] == "--map") bench::PrintCodeMap();
        return status;
    }
    if (arguments.size() == 2 && arguments[0] == "--measure") {
        machine::DiscardCommands(true);
        printf("%.17g\n", MEASURES[std::stoi(arguments[1])].measure());
        return 0;
    }

    const std::string dll = option("--dll"), symbols = option("--symbols"),
                      row = option("--profile");
    if (dll.empty() || (row.empty() != symbols.empty())) Usage();
    const bench::Build builds[] = {{"host build", ""}, {"kestrel.dll", dll}};
    if (row.empty())
        PrintTable(builds);
    else
        bench::PrintProfile(FindScenario(row), FRAMES, builds, symbols);
}
