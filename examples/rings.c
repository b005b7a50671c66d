/* A chain of lit rings: one display list, called under different materials by another. */
#include "demo.h"

/* Compiles one ring and a chain that calls it eight times, then sets up lights and camera and
   draws the whole chain with a single call. The ring list holds geometry alone, so each link takes
   the material and matrix that the chain list sets just before calling it. */
enum { RING = 1, CHAIN, LINKS = 8 };

static void CompileChain(void) {
    glNewList(RING, GL_COMPILE);
    DrawTorus(0.85f, 0.2f, 40, 20);
    glEndList();

    glNewList(CHAIN, GL_COMPILE);
    for (int i = 0; i < LINKS; i++) {
        /* The offsets of 2.1 are about a third of a turn, which spreads the three channels around
           the colour circle. Link 0 gets roughly (0.95, 0.35, 0.35), a red. */
        const float hue = 2 * PI * i / LINKS;
        const GLfloat color[] = {0.55f + 0.4f * cosf(hue), 0.55f + 0.4f * cosf(hue - 2.1f),
                                 0.55f + 0.4f * cosf(hue + 2.1f), 1};
        /* The list stores the values of `color` at compile time, so the local array may go away. */
        glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, color);
        glPushMatrix();
        glRotatef(360.0f * i / LINKS, 0, 1, 0);
        glTranslatef(0, 0, 1.55f);
        /* Neighbouring links differ by 90 degrees so that they interlock. LINKS must stay even, or
           the last link and the first would have the same tilt. */
        glRotatef(i % 2 ? 110 : 20, 1, 0, 0);
        glCallList(RING);
        glPopMatrix();
    }
    glEndList();
}

int main(int argc, char** argv) {
    static const GLfloat sun[] = {-1, 2, 1.5f, 0}, sky[] = {2, -1, 0.5f, 0};
    static const GLfloat white[] = {1, 1, 1, 1}, blue[] = {0.2f, 0.25f, 0.45f, 1};
    ReadArguments(argc, argv);
    HDC dc = OpenWindow((PIXELFORMATDESCRIPTOR){.cDepthBits = 24});
    CompileChain();

    /* Positions are transformed by the matrix current at this call, so the glTranslatef below does
       not move the lights. A fourth component of 0 makes them directional. */
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT1, GL_POSITION, sky);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, blue);
    glMaterialfv(GL_FRONT, GL_SPECULAR, white);
    glMaterialf(GL_FRONT, GL_SHININESS, 40);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);

    SetCamera((float)width / height, 6.3f, 42);
    glTranslatef(0, 0.35f, 0);
    glClearColor(0.07f, 0.08f, 0.12f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glCallList(CHAIN);
    return SavePicture(dc);
}
