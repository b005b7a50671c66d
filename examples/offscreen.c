/* No window and no chip: a dithered 16-bit bitmap in a memory DC, with a sphere-mapped ring, a
 * stippled shadow and antialiased lines and points, all from the software rasterizer. */
#include "demo.h"

/* Draws one frame into a bitmap selected in a memory DC and passes that DC to SavePicture. The
   flat parts come first, with the depth test off: blended rays, their end points, and the ring
   squashed into a stippled shadow. They leave no depth behind, so the solid ring drawn last simply
   covers them. The enables and the colour set for the flat parts are undone by one attribute pop
   before the textured ring is drawn. */
enum { MAP_SIZE = 32, RAYS = 36 };

/* BI_BITFIELDS makes GDI read three channel masks straight after the header, so the struct keeps
   them adjacent; they select 5 red, 6 green and 5 blue bits. The bitmap is selected before
   MakeContext because a new memory DC holds just a 1 by 1 monochrome one. */
static HDC OpenBitmap(void) {
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info = {{.biSize = sizeof info.header,
               .biWidth = width,
               .biHeight = height,
               .biPlanes = 1,
               .biBitCount = 16,
               .biCompression = BI_BITFIELDS},
              {0xF800, 0x07E0, 0x001F}};
    void* bits;
    HDC dc = CreateCompatibleDC(NULL);
    SelectObject(dc, CreateDIBSection(dc, (BITMAPINFO*)&info, DIB_RGB_COLORS, &bits, NULL, 0));
    MakeContext(dc, (PIXELFORMATDESCRIPTOR){
                        .dwFlags = PFD_DRAW_TO_BITMAP, .cColorBits = 16, .cDepthBits = 16});
    return dc;
}

/* Sky above a bright horizon above sand. */
static void LoadEnvironment(void) {
    GLfloat map[MAP_SIZE * MAP_SIZE][3];
    for (int i = 0; i < MAP_SIZE * MAP_SIZE; i++) {
        /* The integer division yields the row, so `up` runs from -1 in row 0 through 0 in row 16
           to 0.9375 in row 31. */
        const float up = 2.0f * (i / MAP_SIZE) / MAP_SIZE - 1, glow = 1 - fabsf(up);
        map[i][0] = up < 0 ? 0.35f + 0.4f * -up : 0.1f + 0.9f * glow * glow;
        map[i][1] = up < 0 ? 0.2f + 0.4f * -up : 0.35f + 0.65f * glow * glow;
        map[i][2] = up < 0 ? 0.1f + 0.2f * -up : 0.8f + 0.2f * glow;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, MAP_SIZE, MAP_SIZE, 0, GL_RGB, GL_FLOAT, map);
    /* The default minifying filter wants mipmaps; with level 0 alone the texture would be
       incomplete and texturing would have no effect. */
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
}

static void DrawRays(GLenum mode) {
    glBegin(mode);
    for (int i = 0; i < RAYS; i++) {
        const float x = cosf(2 * PI * i / RAYS), z = sinf(2 * PI * i / RAYS);
        glColor3f(0.5f + 0.4f * x, 0.3f, 0.5f + 0.4f * z);
        /* Lines take an inner and an outer vertex per ray, points the outer one alone, so the
           second call puts a dot on the end of each line. */
        if (mode == GL_LINES) glVertex3f(0.4f * x, -1.2f, 0.4f * z);
        glVertex3f(2.2f * x, -1.2f, 2.2f * z);
    }
    glEnd();
}

/* Leaves its rotations on the matrix stack, so a caller that draws on must push and pop around it. */
static void DrawRing(void) {
    glRotatef(30, 0, 1, 0);
    glRotatef(-40, 1, 0, 0);
    DrawTorus(1, 0.4f, 40, 20);
}

int main(int argc, char** argv) {
    GLubyte checks[128];
    /* A stipple has 32 rows of 4 bytes; i / 4 is the row, and alternating 0x55 with 0xAA shifts
       every other row by one pixel into a checkerboard. */
    for (int i = 0; i < 128; i++) checks[i] = i / 4 % 2 ? 0xAA : 0x55;

    ReadArguments(argc, argv);
    HDC dc = OpenBitmap();
    SetCamera((float)width / height, 6, 22);
    glTranslatef(0, 0.5f, 0);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glLineWidth(1.5f);
    glPointSize(7);
    DrawRays(GL_LINES);
    DrawRays(GL_POINTS);

    glPolygonStipple(checks);
    glEnable(GL_POLYGON_STIPPLE);
    glColor3f(0.4f, 0.4f, 0.45f);
    glPushMatrix();
    glTranslatef(0, -1.2f, 0);
    /* Transforms apply in reverse order: the ring is tilted, flattened to y = 0, then lowered to
       the height of the rays. */
    glScalef(1, 0, 1);
    DrawRing();
    glPopMatrix();
    glPopAttrib();

    LoadEnvironment();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    DrawRing();
    return SavePicture(dc);
}
