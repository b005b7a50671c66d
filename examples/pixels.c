/* Pixel rectangles: text from bitmaps, an image zoomed and mirrored, and a magnified copy. */
#include "demo.h"

/* Shows bitmaps, drawn images and framebuffer copies, all placed by the raster position in a
   projection where one unit is one pixel. The image is computed once and drawn three times with
   different zooms and colour transfers. The text is drawn small first, because the enlarged
   version is read back from the framebuffer. */
enum { IMAGE_SIZE = 48 };

/* Five columns by seven rows, from the bottom up. */
static const GLubyte LETTERS[][7] = {
    {0x88, 0x90, 0xA0, 0xC0, 0xA0, 0x90, 0x88}, /* K */
    {0xF8, 0x80, 0x80, 0xF0, 0x80, 0x80, 0xF8}, /* E */
    {0xF0, 0x08, 0x08, 0x70, 0x80, 0x80, 0x78}, /* S */
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xF8}, /* T */
    {0x88, 0x90, 0xA0, 0xF0, 0x88, 0x88, 0xF0}, /* R */
    {0xF8, 0x80, 0x80, 0xF0, 0x80, 0x80, 0xF8}, /* E */
    {0xF8, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, /* L */
};

static GLubyte image[IMAGE_SIZE * IMAGE_SIZE][3];

/* The Mandelbrot set, lying off centre so that mirroring shows. */
static void PaintImage(void) {
    for (int i = 0; i < IMAGE_SIZE * IMAGE_SIZE; i++) {
        const float cx = 2.6f * (i % IMAGE_SIZE) / IMAGE_SIZE - 2;
        const float cy = 2.0f * (i / IMAGE_SIZE) / IMAGE_SIZE - 0.7f;
        float x = 0, y = 0;
        int steps = 0;
        for (; steps < 20 && x * x + y * y < 4; steps++) {
            /* y still needs the old x, so the new one waits in nextX. */
            const float nextX = x * x - y * y + cx;
            y = 2 * x * y + cy, x = nextX;
        }
        /* Points that last all 20 steps wrap to 0 and come out black. Others have at least 1 step,
           since the first test sees 0 < 4. The largest count, 19, gives 247, 240 and 26, which fit
           in a byte. */
        steps %= 20;
        image[i][0] = steps * 13, image[i][1] = steps * steps * 2 / 3,
        image[i][2] = steps ? 140 - 6 * steps : 0;
    }
}

static void DrawImage(float x, float y, float zoomX, float zoomY) {
    glRasterPos2f(x, y);
    glPixelZoom(zoomX, zoomY);
    glDrawPixels(IMAGE_SIZE, IMAGE_SIZE, GL_RGB, GL_UNSIGNED_BYTE, image);
}

int main(int argc, char** argv) {
    ReadArguments(argc, argv);
    HDC dc = OpenWindow((PIXELFORMATDESCRIPTOR){.cDepthBits = 0});
    const float unit = width / 160.0f; /* the layout is 160 units wide */
    glOrtho(0, width, 0, height, -1, 1);
    /* Whole-number positions would fall on pixel boundaries, where rounding could go either way; a
       quarter pixel keeps them inside. */
    glTranslatef(0.25f, 0.25f, 0);
    glClearColor(0.1f, 0.1f, 0.13f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    /* Each letter row is a single byte; the default alignment of 4 would skip three bytes after
       it. */
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    PaintImage();
    DrawImage(4 * unit, 6 * unit, unit, unit);
    /* A negative zoom draws leftwards from the raster position, so this copy covers 56 to 104
       units; the next one hangs down from 54 to 6. */
    DrawImage(104 * unit, 6 * unit, -unit, unit);
    glPixelTransferf(GL_RED_SCALE, 0.2f);
    glPixelTransferf(GL_GREEN_BIAS, 0.25f);
    DrawImage(108 * unit, 54 * unit, unit, -unit);
    /* Pixel transfer also affects glCopyPixels, so it is reset before the text is copied. */
    glPixelTransferf(GL_RED_SCALE, 1);
    glPixelTransferf(GL_GREEN_BIAS, 0);

    const int textX = 4 * unit, textY = 108 * unit;
    for (int i = 0; i < 7; i++) {
        glColor3f(1, 0.9f - 0.1f * i, 0.2f + 0.1f * i);
        /* The raster position captures the current colour, so glColor3f has to come first. */
        glRasterPos2i(textX + 6 * i, textY);
        glBitmap(5, 7, 0, 0, 0, 0, LETTERS[i]);
    }
    glRasterPos2f(18 * unit, 64 * unit);
    glPixelZoom(3 * unit, 5 * unit);
    /* Seven letters at a pitch of 6 with the last gap left out make 6 * 6 + 5 = 41 pixels. The
       copy spans 64 to 99 units in height, clear of its source at 108. */
    glCopyPixels(textX, textY, 41, 7, GL_COLOR);
    return SavePicture(dc);
}
