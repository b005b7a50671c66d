/* A ring over a polished disc. The stencil keeps the reflection on the disc, blending lays the disc
 * over it, and the accumulation buffer averages four exposures to smooth the edges. */
#include "demo.h"

static void DrawRing(void) {
    static const GLfloat sun[] = {-1, 2, 2, 0}, gold[] = {0.95f, 0.65f, 0.15f, 1};
    glPushMatrix();
    /* GL transforms a light's position by the modelview matrix of the moment. Setting it here, on
       each call, mirrors the light along with the ring when DrawScene flips the y axis. */
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, gold);
    glTranslatef(0, 1.15f, 0.5f);
    glRotatef(35, 0, 1, 0);
    glEnable(GL_LIGHTING);
    DrawTorus(0.8f, 0.3f, 32, 16);
    glDisable(GL_LIGHTING);
    glPopMatrix();
}

static void DrawDisc(void) {
    glBegin(GL_TRIANGLE_FAN);
    glColor4f(0.45f, 0.6f, 0.8f, 0.45f);
    glVertex3f(0, 0, 0);
    glColor4f(0.1f, 0.2f, 0.45f, 0.7f);
    for (int i = 0; i <= 48; i++) glVertex3f(2.4f * sinf(PI * i / 24), 0, 2.4f * cosf(PI * i / 24));
    glEnd();
}

static void DrawScene(void) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_STENCIL_TEST);
    /* No fragment passes, and each one that fails writes 1 to the stencil, so this disc marks its
       shape without touching colour or depth. */
    glStencilFunc(GL_NEVER, 1, 1);
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
    DrawDisc();
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glPushMatrix();
    /* The disc lies at y = 0, so the flip puts the ring's centre at -1.15 instead of 1.15. */
    glScalef(1, -1, 1);
    DrawRing();
    glPopMatrix();
    glPopAttrib();

    glEnable(GL_BLEND);
    DrawDisc();
    glDisable(GL_BLEND);
    DrawRing();
}

int main(int argc, char** argv) {
    static const GLfloat white[] = {1, 1, 1, 1};
    static const float jitter[4][2] = {
        {-0.375f, -0.125f}, {0.125f, -0.375f}, {0.375f, 0.125f}, {-0.125f, 0.375f}};
    ReadArguments(argc, argv);
    HDC dc =
        OpenWindow((PIXELFORMATDESCRIPTOR){.cDepthBits = 24, .cStencilBits = 8, .cAccumBits = 64});
    glClearColor(0.04f, 0.04f, 0.07f, 1);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMaterialfv(GL_FRONT, GL_SPECULAR, white);
    glMaterialf(GL_FRONT, GL_SHININESS, 30);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);

    for (int pass = 0; pass < 4; pass++) {
        GLfloat projection[16];
        SetCamera((float)width / height, 6, 22);
        glTranslatef(0, -0.3f, 0);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        /* Clip space is 2 wide, so 2 * 0.375 / 480 shifts the picture by 0.375 of a pixel. Applied
           after the projection, the shift is the same at every depth. */
        glTranslatef(2 * jitter[pass][0] / width, 2 * jitter[pass][1] / height, 0);
        glMultMatrixf(projection);
        glMatrixMode(GL_MODELVIEW);
        DrawScene();
        /* The first pass overwrites the buffer, so it needs no clearing; four quarters add up to
           1. */
        glAccum(pass ? GL_ACCUM : GL_LOAD, 0.25f);
    }
    glAccum(GL_RETURN, 1);
    return SavePicture(dc);
}
