// All that the API shows of the current context, for comparing a list's runs with direct calls.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/gl_window.h"

namespace test {

using Commands = std::function<void()>;

inline void Compile(GLuint name, const Commands& commands, GLenum mode = GL_COMPILE) {
    glNewList(name, mode);
    commands();
    glEndList();
}

inline void Primitive(GLenum mode, const Commands& commands) {
    glBegin(mode);
    commands();
    glEnd();
}

class Observation {
public:
    // Each of these adds to the observation, and leaves no error pending.
    void AddError();
    void AddCurrentState();  // the attributes, the raster position and the materials
    void AddAllState();
    void AddPixels(const GlTarget& target, GLenum format = GL_RGBA);
    void Add(const char* what, GLenum name, std::vector<float> values);

    testing::AssertionResult Matches(const Observation& expected) const;

private:
    struct Item {
        const char* what;
        GLenum name;
        std::vector<float> values;
    };

    void Query(const char* what, GLenum name, size_t count, const std::function<void(float*)>& get);

    std::vector<Item> items_;
};

// The feedback buffer, with colours and texture coordinates, that the commands fill.
std::vector<float> Feedback(const Commands& commands);

}  // namespace test
