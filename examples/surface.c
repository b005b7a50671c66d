/* A Bezier surface from an evaluator, lit on both sides, under its own mesh and control points. */
#include "demo.h"

/* Turns a 4 by 4 grid of heights into control points for a GL evaluator and draws the result in
   three layers: a lit fill, a coarser line mesh and the control points themselves. The lighting
   and offset are confined by an attribute push and pop, so the other layers show their plain
   colours. */
static const GLfloat HEIGHTS[4][4] = {
    {1.2f, -1.5f, 1.0f, -0.6f},
    {-0.5f, 2.2f, -1.5f, 0.4f},
    {0.3f, 1.0f, -2.0f, -0.4f},
    {-0.9f, 1.4f, -0.6f, 1.3f},
};

int main(int argc, char** argv) {
    static const GLfloat lamp[] = {2, 4, 3, 1}, white[] = {1, 1, 1, 1};
    static const GLfloat top[] = {0.95f, 0.5f, 0.15f, 1}, underside[] = {0.2f, 0.5f, 0.9f, 1};
    GLfloat points[16][3];
    for (int i = 0; i < 16; i++) {
        /* Columns run from x = -1.8 to 1.8 and rows from z = 1.8 to -1.8. Point 6 is row 1, column
           2: (0.6, -1.5, 0.6). */
        points[i][0] = 1.2f * (i % 4 - 1.5f);
        points[i][1] = HEIGHTS[i / 4][i % 4];
        points[i][2] = 1.2f * (1.5f - i / 4);
    }

    ReadArguments(argc, argv);
    HDC dc = OpenWindow((PIXELFORMATDESCRIPTOR){.cDepthBits = 24});
    SetCamera((float)width / height, 6.6f, 24);
    glRotatef(28, 0, 1, 0);
    glClearColor(0.93f, 0.93f, 0.9f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);

    /* Along u the next point is 3 floats on, along v a whole row of 12; four points each way make
       the surface cubic. */
    glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 4, 0, 1, 12, 4, points[0]);
    glEnable(GL_MAP2_VERTEX_3);
    /* Normals are the u tangent crossed with the v tangent. With u towards +x and v towards -z
       they point up, so the front material lands on top. */
    glEnable(GL_AUTO_NORMAL);
    glFrontFace(GL_CW); /* as a mesh is wound, seen from where its normals point */

    glPushAttrib(GL_LIGHTING_BIT | GL_POLYGON_BIT);
    /* Set after the rotation, so the lamp turns with the surface. */
    glLightfv(GL_LIGHT0, GL_POSITION, lamp);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, top);
    glMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, underside);
    glMaterialfv(GL_FRONT, GL_SPECULAR, white);
    glMaterialf(GL_FRONT, GL_SHININESS, 60);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    /* Pushes the fill slightly back so that the lines lying on it can pass the depth test. */
    glPolygonOffset(0, 0.25f);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glMapGrid2f(36, 0, 1, 36, 0, 1);
    glEvalMesh2(GL_FILL, 0, 36, 0, 36);
    glPopAttrib();

    glColor3f(0.25f, 0.12f, 0.05f);
    /* 36 is three times 12, so each vertex of this mesh falls on a vertex of the fill. */
    glMapGrid2f(12, 0, 1, 12, 0, 1);
    glEvalMesh2(GL_LINE, 0, 12, 0, 12);

    glColor3f(0.1f, 0.2f, 0.6f);
    glPointSize(5);
    glBegin(GL_POINTS);
    for (int i = 0; i < 16; i++) glVertex3fv(points[i]);
    glEnd();
    return SavePicture(dc);
}
