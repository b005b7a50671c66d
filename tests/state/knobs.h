// The state that drawing depends on, as knobs with a few positions each. Turning a knob sets its
// state whatever came before, with as few other commands as may be, so that it brings no more of a
// validation than the command under test does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/gl_window.h"

namespace test {

struct Knob {
    enum Role { PLAIN, CURRENT_VALUE, MATERIAL, MATRIX };

    std::string name;
    int odds;       // in percent, of being turned away from position 0 when its turn comes
    bool fleeting;  // soon turned again, since it tends to hide what the other knobs do
    GLbitfield groups, clientGroups;  // the attribute groups that save it
    std::vector<std::function<void()>> positions;
    Role role;
    GLenum matrixMode;
    int texture;  // the 2D texture whose parameter it is, or -1
};

// In an order in which a new context can be given them.
const std::vector<Knob>& AllKnobs();
size_t KnobNamed(const std::string& name);

// A texture's "image" knob has this many positions in a row for each format, which differ in a
// patch. RetouchTexture goes from one of them to another by sub-images.
inline constexpr size_t IMAGE_EDITIONS = 3;
void RetouchTexture(GLuint name, size_t position);

// Gives a new context what the probes need and no knob sets.
void PrepareContext();

void SelectMatrix(GLenum mode);

// Small drawings that between them take every road through the driver. None changes any state but
// the current values.
const std::vector<void (*)()>& AllProbes();

}  // namespace test
