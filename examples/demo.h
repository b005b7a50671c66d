/* What the examples share: a window with a context, a camera, and a way to save the picture.
 * Each example is run as `NAME [FILE.png [WIDTH HEIGHT]]`. */
#ifndef DEMO_H
#define DEMO_H

#include <GL/gl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#define PI 3.14159265f

static const char* pictureFile = "picture.png";
static int width = 480, height = 360;

static inline void Require(int condition, const char* what) {
    if (condition) return;
    fprintf(stderr, "failed: %s\n", what);
    exit(1);
}

static inline void ReadArguments(int argc, char** argv) {
    if (argc > 1) pictureFile = argv[1];
    if (argc > 3) width = atoi(argv[2]), height = atoi(argv[3]);
}

static inline void MakeContext(HDC dc, PIXELFORMATDESCRIPTOR format) {
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags |= PFD_SUPPORT_OPENGL;
    Require(SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format), "SetPixelFormat");
    Require(wglMakeCurrent(dc, wglCreateContext(dc)), "wglMakeCurrent");
}

/* Double buffered, with the other buffers that `format` asks for. */
static inline HDC OpenWindow(PIXELFORMATDESCRIPTOR format) {
    WNDCLASSA windowClass = {.style = CS_OWNDC,
                             .lpfnWndProc = DefWindowProcA,
                             .hInstance = GetModuleHandleA(NULL),
                             .lpszClassName = "Demo"};
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "Demo", "Kestrel", WS_POPUP | WS_VISIBLE, 20, 20, width,
                                  height, NULL, NULL, windowClass.hInstance, NULL);
    HDC dc = GetDC(window);
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
    MakeContext(dc, format);
    return dc;
}

/* Looks at the origin from `distance` away and `pitch` degrees above. */
static inline void SetCamera(float aspect, float distance, float pitch) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.4 * aspect, 0.4 * aspect, -0.4, 0.4, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -distance);
    glRotatef(pitch, 1, 0, 0);
}

static inline void DrawTorus(float radius, float tube, int rings, int sides) {
    for (int ring = 0; ring < rings; ring++) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int i = 0; i < 2 * (sides + 1); i++) {
            const float u = 2 * PI * (ring + i % 2) / rings, v = 2 * PI * (i / 2) / sides;
            const float reach = radius + tube * cosf(v);
            glNormal3f(cosf(u) * cosf(v), sinf(u) * cosf(v), sinf(v));
            glVertex3f(cosf(u) * reach, sinf(u) * reach, tube * sinf(v));
        }
        glEnd();
    }
}

/* Saves what the window or bitmap shows, and gives up the context. Returns main's result. */
static inline int SavePicture(HDC dc) {
    Require(glGetError() == GL_NO_ERROR, "a GL command");
    glFinish();
    SwapBuffers(dc);
    unsigned char* pixels = malloc(3 * width * height);
    for (int i = 0; i < width * height; i++) {
        const COLORREF color = GetPixel(dc, i % width, i / width);
        pixels[3 * i] = GetRValue(color);
        pixels[3 * i + 1] = GetGValue(color);
        pixels[3 * i + 2] = GetBValue(color);
    }
    Require(stbi_write_png(pictureFile, width, height, 3, pixels, 0), pictureFile);
    free(pixels);
    return !wglDeleteContext(wglGetCurrentContext());
}

#endif
