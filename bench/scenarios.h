// The work that the benchmark measures, each piece with its budget.
#pragma once

#include <functional>
#include <span>

#include "support/gl_window.h"

namespace bench {

using Frame = std::function<void()>;

struct Scenario {
    const char* name;
    const char* unit;  // of work
    int unitsPerFrame;
    double budget;  // executed instructions a unit
    test::WindowOptions window;
    Frame (*prepare)();  // with the window's context current
};

std::span<const Scenario> Scenarios();

// The budgets that are not counted in instructions.
double CommandWordsPerStripVertex();  // as a multiple of one vertex's words
double ContextMegabytes();

}  // namespace bench
