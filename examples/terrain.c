/* A mipmapped, fogged landscape from vertex arrays: uncompressed on the left, qztc on the right. */
#include "demo.h"

/* Draws the same hills twice, side by side, with one texture stored in two internal formats.
   LoadTexture repaints and uploads the image for each format, and BuildHills fills the vertex
   array and one index strip per pair of neighbouring rows. The main loop then changes just the
   viewport and the bound texture between the halves. Fog fades the ground into the clear colour,
   which hides its far edge. */
enum { TEXTURE_SIZE = 128, GRID = 41 };

static GLubyte texels[TEXTURE_SIZE * TEXTURE_SIZE][3];
/* The member order is that of GL_T2F_C3F_V3F and must not change: two texture coordinates, three
   colours, three positions, tightly packed. */
static struct { GLfloat s, t, r, g, b, x, y, z; } vertices[GRID * GRID];
static GLushort strips[GRID - 1][2 * GRID];

/* Fields of two colours, with furrows, between hedges. */
static void PaintFields(void) {
    for (int i = 0; i < TEXTURE_SIZE * TEXTURE_SIZE; i++) {
        const int x = i % TEXTURE_SIZE, y = i / TEXTURE_SIZE, wheat = (x / 64 + y / 64) % 2;
        const float furrow = 0.85f + 0.15f * sinf((wheat ? x : y) * PI / 4);
        /* Hedges lie along the low edges of a field; as the texture repeats, the next field
           supplies the opposite ones. */
        const float shade = x % 64 < 4 || y % 64 < 4 ? 0.35f : furrow;
        texels[i][0] = shade * (wheat ? 235 : 90);
        texels[i][1] = shade * (wheat ? 200 : 175);
        texels[i][2] = shade * (wheat ? 95 : 70);
    }
}

/* Each level is made in place from the one before. */
static void LoadTexture(GLuint name, GLenum internalFormat) {
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    /* Painted anew for each texture, because building the levels below overwrites `texels`. */
    PaintFields();
    for (int level = 0, size = TEXTURE_SIZE; size > 0; level++, size /= 2) {
        glTexImage2D(GL_TEXTURE_2D, level, internalFormat, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     texels);
        const int half = size / 2;
        for (int i = 0; i < half * half; i++) {
            /* Row and column are doubled: at size 128, i = 65 is row 1, column 1 and reads from
               258, row 2, column 2. Since `from` is never below i and grows with it, no texel is
               overwritten before it has been read. */
            const int from = i / half * 2 * size + i % half * 2;
            for (int c = 0; c < 3; c++)
                texels[i][c] = (texels[from][c] + texels[from + 1][c] + texels[from + size][c] +
                                texels[from + size + 1][c]) /
                               4;
        }
    }
}

static float Height(float x, float z) {
    return 1.1f * sinf(0.3f * x + 1) * cosf(0.23f * z) + 0.4f * sinf(0.5f * z + 0.2f * x);
}

static void BuildHills(void) {
    for (int i = 0; i < GRID * GRID; i++) {
        const int column = i % GRID, row = i / GRID;
        const float x = column - GRID / 2, z = 6 - row, y = Height(x, z);
        /* Ground that rises towards +x is brighter. The step in height stays within 0.41, so light
           lies between about 0.61 and 0.99 and is not clamped. */
        const float light = 0.8f + 0.45f * (Height(x + 1, z) - y);
        vertices[i].s = x / 4, vertices[i].t = z / 4;
        vertices[i].r = vertices[i].g = vertices[i].b = light;
        vertices[i].x = x, vertices[i].y = y - 1, vertices[i].z = z;
        /* The last row has no row behind it to make a strip with. */
        if (row == GRID - 1) continue;
        /* Row 0 starts 41, 0, 42, 1, zigzagging between the two rows. The highest index, 1680,
           fits a GLushort. */
        strips[row][2 * column] = i + GRID;
        strips[row][2 * column + 1] = i;
    }
    /* Also enables the three arrays. GL keeps the pointer, so `vertices` must stay as it is until
       the draws are done. */
    glInterleavedArrays(GL_T2F_C3F_V3F, 0, vertices);
}

int main(int argc, char** argv) {
    static const GLfloat haze[] = {0.72f, 0.8f, 0.9f, 1};
    ReadArguments(argc, argv);
    HDC dc = OpenWindow((PIXELFORMATDESCRIPTOR){.cDepthBits = 16});
    LoadTexture(1, GL_RGB);
    LoadTexture(2, GL_RGB_QZTC);
    BuildHills();

    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogf(GL_FOG_DENSITY, 0.055f);
    glFogfv(GL_FOG_COLOR, haze);
    glEnable(GL_FOG);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glClearColor(haze[0], haze[1], haze[2], 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    for (int side = 0; side < 2; side++) {
        /* Leaves two columns free in the middle: at width 640 the halves cover 0 to 318 and 321 to
           639. */
        glViewport(side * (width / 2 + 1), 0, width / 2 - 1, height);
        SetCamera(0.5f * width / height, 7, 19);
        glBindTexture(GL_TEXTURE_2D, 1 + side);
        for (int row = 0; row < GRID - 1; row++)
            glDrawElements(GL_TRIANGLE_STRIP, 2 * GRID, GL_UNSIGNED_SHORT, strips[row]);
    }
    return SavePicture(dc);
}
