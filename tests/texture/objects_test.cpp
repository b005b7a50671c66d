// Texture names, bindings, parameters and completeness.
#include "texture/texturing.h"

namespace {

using namespace texturing;

// Checks texture objects by their state and by drawing: names and bindings, the parameters that
// belong to an object, and the conditions under which a texture takes part in drawing. Parameters
// are set through one call and read back through another, mostly on the object that is bound to
// GL_TEXTURE_2D, so what Priority and Binding answer depends on the last glBindTexture. The
// completeness test needs pixels instead: an incomplete texture raises no error and just draws
// white.
float Priority() {
    float value;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, &value);
    return value;
}

// GL answers with a signed integer, so the name is fetched as a GLint and converted back on
// return.
GLuint Binding() {
    GLint name;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

TEST(TextureObjects, EachKeepsItsOwnParametersAndTarget) {
    test::GlWindow window;
    GLuint names[3];
    glGenTextures(3, names);
    // A generated name is merely reserved; it becomes a texture when it is first bound.
    EXPECT_FALSE(glIsTexture(names[0]));

    glBindTexture(GL_TEXTURE_1D, names[0]);
    glBindTexture(GL_TEXTURE_2D, names[1]);
    // A float given for an enum is rounded to the nearest integer: 9984.6 becomes 9985, the
    // GL_LINEAR_MIPMAP_NEAREST read below, where cutting it off would give 9984.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 9984.6f);
    // An integer priority is mapped from the whole int range to -1 to 1, so 1 << 30 becomes 0.5.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, 1 << 30);
    // The first binding fixed this name as a 1D texture, so it cannot be bound as 2D, and the
    // binding before stays.
    EXPECT_GL_ERROR(glBindTexture(GL_TEXTURE_2D, names[0]), GL_INVALID_OPERATION);
    EXPECT_EQ(Binding(), names[1]);

    glBindTexture(GL_TEXTURE_2D, names[2]);
    EXPECT_EQ(Parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_LINEAR);
    EXPECT_EQ(Priority(), 1);
    glBindTexture(GL_TEXTURE_2D, names[1]);
    EXPECT_EQ(Parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(Priority(), 0.5f);

    // 0 and 77 name no texture object and are skipped without an error, while the entries after
    // them still count. The -3 is clamped to 0.
    const GLuint some[] = {0, names[1], 77, names[2]};
    const float priorities[] = {0.1f, 0.25f, 0.1f, -3};
    glPrioritizeTextures(4, some, priorities);
    EXPECT_EQ(Priority(), 0.25f);
    glBindTexture(GL_TEXTURE_2D, names[2]);
    EXPECT_EQ(Priority(), 0);
}

TEST(TextureObjects, DeletingTheBoundOneBindsTheDefault) {
    Stage stage;
    // This image goes into the default texture, which must turn up again once the bound texture is
    // deleted.
    SetImage(Noise(4, 4, 1));
    for (const GLuint name : {7, 8, 9, 0xFFFF}) BindNearest(name);
    BindNearest(8);
    SetImage(Noise(4, 4, 2));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    // The piece is drawn with texture 8 and read after that texture is deleted, so the deletion
    // must not take the texels from drawing still under way.
    stage.DrawPiece(0, 0, 4, 4, 4, 4);

    // 0 and the second 8 must be passed over, and the name after them must still be deleted.
    const GLuint names[] = {7, 8, 0, 8, 0xFFFF};
    glDeleteTextures(5, names);
    EXPECT_EQ(Image::ReadPixels(0, 0, 4, 4), Noise(4, 4, 2));
    EXPECT_EQ(Binding(), 0u);
    // GL_REPEAT is the default texture's own setting; the GL_CLAMP went with texture 8.
    EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_TRUE(stage.ChipShows(Noise(4, 4, 1)));
    for (const GLuint name : names) EXPECT_FALSE(glIsTexture(name));
    EXPECT_TRUE(glIsTexture(9));
}

TEST(TextureObjects, RefusedCommandsChangeNothing) {
    test::GlWindow window;
    // Name 1 is never made a texture here, and 2 is no GLboolean that GL would write, so a
    // resident that was touched would show.
    GLuint name = 1;
    GLboolean resident = 2;
    EXPECT_GL_ERROR(glTexParameteri(GL_PROXY_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP),
                    GL_INVALID_ENUM);
    EXPECT_GL_ERROR(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR_MIPMAP_LINEAR),
                    GL_INVALID_ENUM);
    EXPECT_GL_ERROR(glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, 1), GL_INVALID_ENUM);
    EXPECT_GL_ERROR(glTexEnvi(GL_TEXTURE_ENV + 1, GL_TEXTURE_ENV_MODE, GL_DECAL), GL_INVALID_ENUM);
    EXPECT_GL_ERROR(glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_LINEAR), GL_INVALID_ENUM);
    // Sphere mapping exists for S and T alone.
    EXPECT_GL_ERROR(glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP), GL_INVALID_ENUM);
    EXPECT_GL_ERROR(glTexGend(GL_S, GL_EYE_PLANE, 1), GL_INVALID_ENUM);
    EXPECT_GL_ERROR(glBindTexture(GL_SHARED_TEXTURE_PALETTE_EXT, 1), GL_INVALID_ENUM);
    EXPECT_GL_ERROR(glGenTextures(-1, &name), GL_INVALID_VALUE);
    EXPECT_GL_ERROR(glDeleteTextures(-1, &name), GL_INVALID_VALUE);
    EXPECT_GL_ERROR(glAreTexturesResident(1, &name, &resident), GL_INVALID_VALUE);
    EXPECT_EQ(Parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(resident, 2);

    glBegin(GL_POINTS);
    // Binding is not allowed between glBegin and glEnd. The error is picked up after glEnd, as
    // glGetError may not be called in between either.
    glBindTexture(GL_TEXTURE_2D, 1);
    EXPECT_GL_ERROR(glEnd(), GL_INVALID_OPERATION);
    EXPECT_FALSE(glIsTexture(1));
}

TEST(TextureObjects, ColorsAreClampedAndEyePlanesTransformed) {
    test::GlWindow window;
    const GLint color[] = {-5, 1 << 30, INT32_MAX, 0};
    std::array<float, 4> values;
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, color);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, values.data());
    // An integer c stands for (2c + 1) / (2^32 - 1), so 0 is a little above 0.
    EXPECT_EQ(values, (std::array{0.f, 0.5f, 1.f, float(1 / 4294967295.0)}));
    // The environment colour takes the same integers, and its -5 must read back as 0 too.
    glTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, values.data());
    EXPECT_EQ(values[0], 0);
    EXPECT_FLOAT_EQ(values[1], 0.5f);

    // The plane is multiplied by the inverse of the modelview matrix of this moment. With x' = x +
    // 3 and y' = 2y, x + 2y becomes (x' - 3) + y', which is 1, 1, 0, -3.
    const GLdouble plane[] = {1, 2, 0, 0};
    glTranslatef(3, 0, 0);
    glScalef(1, 2, 1);
    glTexGendv(GL_Q, GL_EYE_PLANE, plane);
    glGetTexGenfv(GL_Q, GL_EYE_PLANE, values.data());
    EXPECT_EQ(values, (std::array{1.f, 1.f, 0.f, -3.f}));
}

TEST(TextureCompleteness, AnIncompleteTextureTurnsTexturingOff) {
    Stage stage;
    const GLuint name = 1;
    BindNearest(name);
    // White is the untextured colour, so any other pixel means that the texture was used. The
    // drawing comes before the question about residence, since a texture that has not been drawn
    // need not be resident yet.
    auto complete = [&] {
        GLboolean resident;
        const bool textured = stage.Show(8, 8).At(0, 0) != test::WHITE;
        EXPECT_EQ(glAreTexturesResident(1, &name, &resident), textured);
        EXPECT_EQ(resident, textured);
        return textured;
    };
    EXPECT_FALSE(complete());
    // Levels 0 to 2 are 8, 4 and 2 wide. Without a mipmap filter level 0 is enough, and a missing
    // level 3 does not matter yet.
    for (int level = 0; level < 3; ++level) SetImage(Noise(8 >> level, 8 >> level), GL_RGB, level);
    EXPECT_TRUE(complete());

    // From here on every level down to 1 x 1 is needed, and level 3 is first missing and then
    // wrong in one respect at a time.
    SetFilters(GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_FALSE(complete());
    // The levels must agree in the format requested: GL_RGB8 does not match GL_RGB, although both
    // are RGB.
    SetImage(Noise(1, 1), GL_RGB8, 3);
    EXPECT_FALSE(complete()) << "another format";
    // 3 x 3 with a border has the right inside of 1 x 1, so the border is the one difference.
    SetImage(Noise(3, 3), GL_RGB, 3, 1);
    EXPECT_FALSE(complete()) << "another border";
    SetImage(Noise(2, 1), GL_RGB, 3);
    EXPECT_FALSE(complete()) << "another size";
    SetImage(Noise(1, 1), GL_RGB, 3);
    EXPECT_TRUE(complete());

    // The mode is accepted without an error, yet this texture is not applied in it; going back to
    // GL_DECAL is enough to bring it back.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    EXPECT_FALSE(complete());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    EXPECT_TRUE(complete());
    SetFilters(GL_NEAREST);
    // GL defines GL_DECAL for RGB and RGBA textures, not for luminance, so the mode left from
    // above is what turns this one off.
    SetImage(Noise(8, 8), GL_LUMINANCE);
    EXPECT_FALSE(complete());
    // 2 x 2 with a border leaves an inside of 0 x 0.
    SetImage(Noise(2, 2), GL_RGB, 0, 1);
    EXPECT_FALSE(complete()) << "nothing but border";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
