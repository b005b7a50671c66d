/*
 * Holds the workloads that the bench counts and two measurements of other kinds. Each table row
 * names a function that prepares the current context once and returns the frame to be drawn
 * repeatedly. State set in preparation lasts from frame to frame, and GL keeps plain pointers to
 * the vertex arrays, so the vertices and image bytes are static. The two measurements at the end
 * open a window of their own and return a single number.
 */
#include "scenarios.h"

#include <cmath>
#include <vector>

#include "machine.h"

namespace bench {
namespace {

constexpr int STRIP_VERTICES = 2000;
constexpr int SIDE = 256;  // of the window, and of every image
constexpr int PIXELS = SIDE * SIDE;

// One long strip, wholly visible, every triangle facing the same way.
struct Strip {
    GLfloat positions[STRIP_VERTICES][3];
    GLfloat normals[STRIP_VERTICES][3];
    GLubyte colors[STRIP_VERTICES][4];
} strip;

void SetUpStrip() {
    // x runs from -1 to just under 1 while y alternates between 0.5 and -0.5. At z = -2 the
    // frustum below spans -2 to 2 each way, so the strip stays inside even after the small
    // rotation.
    for (int i = 0; i < STRIP_VERTICES; i++) {
        const float along = 2.0f * i / STRIP_VERTICES - 1;
        const GLfloat position[] = {along, i % 2 ? -0.5f : 0.5f, -2};
        const GLfloat normal[] = {std::sin(along), 0, std::cos(along)};
        for (int c = 0; c < 3; c++) {
            strip.positions[i][c] = position[c];
            strip.normals[i][c] = normal[c];
            // Wraps at 256: vertex 100 gets 100, 200 and 300 - 256 = 44. The fourth byte stays
            // zero.
            strip.colors[i][c] = i * (c + 1);
        }
    }
    glMatrixMode(GL_PROJECTION);
    glFrustum(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(5, 1, 1, 0);
    glEnable(GL_DEPTH_TEST);
}

void DrawArrays() { glDrawArrays(GL_TRIANGLE_STRIP, 0, STRIP_VERTICES); }

void DrawImmediate() {
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < STRIP_VERTICES; i++) {
        glColor3ub(strip.colors[i][0], strip.colors[i][1], strip.colors[i][2]);
        glVertex3f(strip.positions[i][0], strip.positions[i][1], strip.positions[i][2]);
    }
    glEnd();
}

void SetUpVertexArray() {
    SetUpStrip();
    glVertexPointer(3, GL_FLOAT, 0, strip.positions);
    glEnableClientState(GL_VERTEX_ARRAY);
}

Frame ColoredArrays() {
    SetUpVertexArray();
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, strip.colors);
    glEnableClientState(GL_COLOR_ARRAY);
    return DrawArrays;
}

Frame LitArrays() {
    SetUpVertexArray();
    glNormalPointer(GL_FLOAT, 0, strip.normals);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    return DrawArrays;
}

Frame LockedArrays() {
    const Frame frame = ColoredArrays();
    // The lock promises that these vertices will not change, so it comes after the pointers are
    // set, and no frame lifts it.
    glLockArraysEXT(0, STRIP_VERTICES);
    return frame;
}

Frame Immediate() {
    SetUpStrip();
    return DrawImmediate;
}

Frame CachedList() {
    SetUpStrip();
    glNewList(1, GL_COMPILE);
    DrawImmediate();
    glEndList();
    return [] { glCallList(1); };
}

std::vector<GLubyte>& Bytes() {
    static std::vector<GLubyte> bytes = [] {
        // Four bytes a pixel is the largest format used here; the RGB upload reads only the first
        // three quarters. ReadPixels writes into the same buffer.
        std::vector<GLubyte> noise(4 * PIXELS);
        for (size_t i = 0; i < noise.size(); i++) noise[i] = i * 37 >> 3;
        return noise;
    }();
    return bytes;
}

void LoadTexture() {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, SIDE, SIDE, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 Bytes().data());
}

// Without video memory, the back and depth buffers lie in plain memory and the CPU draws.
Frame SoftwareTriangles() {
    machine::SetFreeVideoMemory(0);
    const HWND window = WindowFromDC(wglGetCurrentDC());
    // GL sets the viewport when a context first becomes current and does not follow the window
    // afterwards, so a frame still covers SIDE by SIDE pixels of the larger window.
    MoveWindow(window, 0, 0, 2 * SIDE, 2 * SIDE, FALSE);
    glEnable(GL_DEPTH_TEST);
    // The depth buffer is cleared only once and each frame draws the same depths again. With the
    // default GL_LESS, frames after the first would fail the depth test and write nothing.
    glDepthFunc(GL_LEQUAL);
    glClear(GL_DEPTH_BUFFER_BIT);
    return [] {
        glBegin(GL_TRIANGLE_STRIP);
        for (int corner = 0; corner < 4; corner++) {
            // Integer arithmetic gives the corners (0,0), (1,0), (0,1) and (1,1), which make two
            // triangles over the whole viewport.
            const float s = corner % 2, t = corner / 2;
            glColor3f(s, t, 1 - s);
            glTexCoord2f(0.7f * s, 0.7f * t);
            glVertex3f(2 * s - 1, 2 * t - 1, 0.5f * s);
        }
        glEnd();
    };
}

Frame TexturedSoftwareTriangles() {
    LoadTexture();
    // The default minifying filter needs mipmaps; with level 0 alone the texture would be
    // incomplete and texturing would have no effect.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    return SoftwareTriangles();
}

Frame DrawPixels() {
    glRasterPos2f(-1, -1);
    return [] { glDrawPixels(SIDE, SIDE, GL_RGB, GL_UNSIGNED_BYTE, Bytes().data()); };
}

Frame ReadPixels() {
    return [] { glReadPixels(0, 0, SIDE, SIDE, GL_RGBA, GL_UNSIGNED_BYTE, Bytes().data()); };
}

Frame TexImage() { return LoadTexture; }

constexpr test::WindowOptions Window(int displayBits) {
    return {.width = SIDE,
            .height = SIDE,
            .doubleBuffer = true,
            .depthBits = 16,
            .displayBits = displayBits};
}

// A row's position is the index that a child receives on its command line.
const Scenario SCENARIOS[] = {
    {"glDrawArrays, byte colours", "vertex", STRIP_VERTICES, 220, Window(32), ColoredArrays},
    {"glDrawArrays, normals and one light", "vertex", STRIP_VERTICES, 290, Window(32), LitArrays},
    {"glColor3ub + glVertex3f", "vertex", STRIP_VERTICES, 320, Window(32), Immediate},
    {"the same from a cached list", "vertex", STRIP_VERTICES, 220, Window(32), CachedList},
    {"a locked range, drawn again", "vertex", STRIP_VERTICES, 110, Window(32), LockedArrays},
    {"software: smooth, depth, dither, 16 bits", "pixel", PIXELS, 50, Window(16),
     SoftwareTriangles},
    {"the same, bilinear modulated texture", "pixel", PIXELS, 300, Window(16),
     TexturedSoftwareTriangles},
    {"glDrawPixels, RGB bytes to 16 bits", "pixel", PIXELS, 25, Window(16), DrawPixels},
    {"glReadPixels, RGBA bytes from 32 bits", "pixel", PIXELS, 100, Window(32), ReadPixels},
    {"glTexImage2D, RGBA bytes", "texel", PIXELS, 80, Window(32), TexImage},
};

}  // namespace

std::span<const Scenario> Scenarios() { return SCENARIOS; }

double CommandWordsPerStripVertex() {
    constexpr int VERTEX_WORDS = 4;  // x, y, z and colour
    test::GlWindow window(Window(32));
    const Frame frame = Immediate();
    frame();
    glFinish();
    machine::RecordCommands();
    frame();
    glFinish();
    // A strip of 2000 vertices has 1998 triangles, so the divisor is 4 * 1998 = 7992 words.
    // Sending each vertex once, with nothing else, would give 8000 / 7992, about 1.001. The frame
    // drawn before recording keeps the setup out of the count.
    return double(machine::TakeCommandWords().size()) / (VERTEX_WORDS * (STRIP_VERTICES - 2));
}

double ContextMegabytes() {
    test::GlWindow window(Window(32));
    // Taken once the window and its own context exist, so the difference covers only what the
    // second context adds by drawing and reading.
    const unsigned before = machine::LiveResources().blockBytes;
    const HGLRC context = wglCreateContext(window.Dc());
    wglMakeCurrent(window.Dc(), context);
    Immediate()();
    window.Read();
    const double megabytes = (machine::LiveResources().blockBytes - before) / double(1 << 20);
    wglDeleteContext(context);
    return megabytes;
}

}  // namespace bench
