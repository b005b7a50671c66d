// Every piece of state that can be both set and queried, with its default and another value.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/gl_window.h"

namespace test {

using Values = std::vector<double>;

struct Setting {
    std::string name;
    GLbitfield groups;  // the attribute groups that save it
    Values initial, other;
    std::function<void(const Values&)> set;
    std::function<Values()> get;
    GLbitfield clientGroups = 0;
    bool allowedInPrimitive = false;
};

// The window that the defaults are those of.
inline constexpr WindowOptions SETTINGS_WINDOW = {
    .width = 48, .height = 32, .doubleBuffer = true, .depthBits = 16, .stencilBits = 8};

const std::vector<Setting>& AllSettings();

// What every setting reads as, in the order of AllSettings.
std::vector<Values> Snapshot();

// As many values as glGetDoublev writes.
Values Get(GLenum pname);

// Equal but for the rounding of colours that went through the colour scale.
bool Near(const Values& left, const Values& right);

}  // namespace test
