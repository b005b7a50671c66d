// What a vertex comes out as, against GL's formulas in double precision.
#include "geometry/primitives.h"

namespace test {
namespace {

using Double3 = std::array<double, 3>;

double Dot(const Double3& a, const Double3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Returns a + scale * b, which also serves as a difference when the scale is -1.
Double3 Combine(const Double3& a, double scale, const Double3& b) {
    return {a[0] + scale * b[0], a[1] + scale * b[1], a[2] + scale * b[2]};
}

// The vector must not be zero: its length is divided by, and the result would be NaN.
Double3 Unit(const Double3& v) { return Combine({}, 1 / std::sqrt(Dot(v, v)), v); }

// A perspective view of one vertex, through a quarter turn, an uneven scale and a translation.
class VertexFormulas : public PixelWindow {
protected:
    VertexFormulas() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Near 1 and far 10 give the 11/9 and 20/9 that the expected depth in Position is built
        // from.
        glFrustum(-1, 1, -1, 1, 1, 10);
        glMatrixMode(GL_MODELVIEW);
        // The uneven scale in Place changes the normal's length, and the formulas below expect a
        // unit normal.
        glEnable(GL_NORMALIZE);
        glNormal3dv(NORMAL.data());
    }

    // The last matrix call acts on a vertex first: (x, y, z) is turned to (-y, x, z), scaled to
    // (-y, 2x, z) and moved to (0.5 - y, 2x, z - 4). The push and pop let tests call this
    // repeatedly without adding up the transformations.
    static void Place(const Drawing& draw) {
        glPushMatrix();
        glTranslatef(0.5f, 0, -4);
        glScalef(1, 2, 1);
        glRotatef(90, 0, 0, 1);
        draw();
        glPopMatrix();
    }

    // As a point and as the raster position, which must agree.
    static Corner Process() {
        const Primitives drawn = FeedbackOf([] {
            Place([] {
                glBegin(GL_POINTS);
                glVertex3dv(OBJECT.data());
                glEnd();
                glRasterPos3dv(OBJECT.data());
                // A bitmap without pixels draws nothing, but still puts a token with the raster
                // position's data into the feedback.
                glBitmap(0, 0, 0, 0, 0, 0, nullptr);
            });
        });
        // The point's corner is given the bitmap's token, so that position, colour and texture
        // coordinates are all compared while the differing tokens are not.
        EXPECT_TRUE(SamePrimitives({{GL_BITMAP_TOKEN, drawn.at(0).corners}}, {drawn.at(1)}));
        return drawn[0].corners[0];
    }

    static constexpr Double3 OBJECT = {0.4, -0.7, 0.5}, NORMAL = {0.3, 0.2, 0.9};
    // OBJECT after Place, written out by hand: (1.2, 0.8, -3.5).
    static constexpr Double3 EYE = {0.7 + 0.5, 0.4 * 2, 0.5 - 4};
    // Normals go through the inverse transpose: the quarter turn gives (-0.2, 0.3, 0.9), and the
    // scale of 2 in y divides that component instead of multiplying it. The translation has no
    // effect.
    const Double3 eyeNormal = Unit({-0.2, 0.3 / 2, 0.9});
};

TEST_F(VertexFormulas, Position) {
    glViewport(4, 8, 40, 50);
    glDepthRange(0.25, 0.75);
    // Clip w is 3.5 and the normalized depth 18.5 / 31.5, about 0.587. The depth range has its
    // centre at 0.5 and a half width of 0.25, so window z is about 0.647. The viewport likewise
    // has its centre at (24, 33) and half sizes of 20 and 25.
    const double w = -EYE[2], z = (-11 * EYE[2] - 20) / 9 / w;
    EXPECT_TRUE(
        Near(Process().position, {24 + 20 * EYE[0] / w, 33 + 25 * EYE[1] / w, 0.5 + z / 4, w}));
    // GL lets the distance be either the eye depth, here 3.5, or the true length, about 3.785. The
    // tolerance admits both.
    EXPECT_NEAR(GetFloats(GL_CURRENT_RASTER_DISTANCE)[0], 3.65, 0.16);
}

TEST_F(VertexFormulas, LitColor) {
    const Double3 light = {2, 3, 1};
    // Set outside Place, so that the quarter turn, scale and translation do not apply to the
    // light.
    glLightfv(GL_LIGHT0, GL_POSITION, Float4{2, 3, 1, 1}.data());
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.1f);
    // The half vector then depends on the direction from the vertex to the eye, instead of a
    // constant (0, 0, 1).
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, Float4{0.5f, 0, 0.25f, 0.75f}.data());
    glMaterialfv(GL_FRONT, GL_SPECULAR, Float4{0, 0.5f, 0.25f, 1}.data());
    glMaterialf(GL_FRONT, GL_SHININESS, 5);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);

    const Double3 toLight = Combine(light, -1, EYE);
    // The constant term keeps its default of 1. The light is about 5.07 away, which gives about
    // 0.66.
    const double attenuation = 1 / (1 + 0.1 * std::sqrt(Dot(toLight, toLight)));
    // The eye is at the origin, so the direction towards it is EYE negated.
    const Double3 half = Unit(Combine(Unit(toLight), -1, Unit(EYE)));
    const double diffuse = attenuation * Dot(eyeNormal, Unit(toLight));
    const double specular = attenuation * std::pow(Dot(eyeNormal, half), 5);
    // 0.04 is the default global ambient light of 0.2 times the default ambient material of 0.2.
    // Alpha is that of the diffuse material, untouched by the light.
    EXPECT_TRUE(Near(
        Process().color,
        {0.04 + diffuse / 2, 0.04 + specular / 2, 0.04 + (diffuse + specular) / 4, 0.75}, 0.005));
}

// The middle vertices are lit for the front first, and for the back by a later triangle.
TEST_F(VertexFormulas, BothSidesOfAVertexAreLitWithItsEyeNormal) {
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    // With w = 0 this is a direction along x. The eye normal's x is about -0.214, so the front
    // gets ambient light alone, while the back, whose normal is negated, gets 0.8 * 0.214 more
    // from the default diffuse material.
    glLightfv(GL_LIGHT0, GL_POSITION, Float4{1, 0, 0, 0}.data());
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    const Primitives drawn = FeedbackOf([] {
        // The first triangle is counter-clockwise. The fourth vertex lies on the same side of the
        // shared edge as the first, which turns the second triangle's back to the viewer.
        Place([] { Draw(GL_TRIANGLE_STRIP, {{0, 0}, {1, 0}, {0, 1}, {-0.5, -0.5}}); });
    });
    ASSERT_EQ(drawn.size(), 2u);
    for (const Corner& corner : drawn[0].corners) EXPECT_NEAR(corner.color[0], 0.04, 1e-3);
    for (const Corner& corner : drawn[1].corners)
        EXPECT_NEAR(corner.color[0], 0.04 - 0.8 * eyeNormal[0], 1e-3);
}

TEST_F(VertexFormulas, GeneratedTextureCoordinates) {
    // GL's reflection u - 2n(n.u), where u points from the eye to the vertex.
    const Double3 reflected = Combine(Unit(EYE), -2 * Dot(eyeNormal, Unit(EYE)), eyeNormal);
    const Double3 shifted = Combine(reflected, 1, {0, 0, 1});
    const double m = 2 * std::sqrt(Dot(shifted, shifted));
    const Float4 given = {0.1f, 0.2f, 0.3f, 0.4f};
    // The planes' last components are i and -i, so a coordinate that used another one's plane
    // would be off by a whole number. The sphere map branch is valid for s and t alone.
    const auto expected = [&](int i, GLenum mode) -> double {
        if (mode == GL_SPHERE_MAP) return reflected[i] / m + 0.5;
        if (mode == GL_EYE_LINEAR) return Dot({1, 2, 3}, EYE) + i;
        return mode == GL_OBJECT_LINEAR ? Dot({3, 2, 1}, OBJECT) - i : given[i];
    };
    for (int i = 0; i < 4; i++) {
        // GL transforms an eye plane by the inverse of the modelview matrix at the time of this
        // call, hence outside Place.
        glTexGenfv(GL_S + i, GL_EYE_PLANE, Float4{1, 2, 3, float(i)}.data());
        glTexGenfv(GL_S + i, GL_OBJECT_PLANE, Float4{3, 2, 1, float(-i)}.data());
    }
    glTexCoord4fv(given.data());
    glMatrixMode(GL_TEXTURE);
    // The texture matrix applies to generated and given coordinates alike: s is doubled and r
    // negated in the expected values.
    glScalef(2, 1, -1);
    glMatrixMode(GL_MODELVIEW);

    // Zero, also where an initializer is left out, means no generation: that coordinate comes from
    // glTexCoord.
    const GLenum cases[][4] = {{},
                               {GL_EYE_LINEAR, GL_EYE_LINEAR},
                               {GL_OBJECT_LINEAR, GL_OBJECT_LINEAR},
                               {GL_SPHERE_MAP, GL_SPHERE_MAP},
                               {GL_OBJECT_LINEAR, GL_SPHERE_MAP, 0, GL_EYE_LINEAR},
                               {0, 0, GL_EYE_LINEAR, GL_OBJECT_LINEAR}};
    for (const auto& modes : cases) {
        for (int i = 0; i < 4; i++) {
            (modes[i] ? glEnable : glDisable)(GL_TEXTURE_GEN_S + i);
            if (modes[i]) glTexGeni(GL_S + i, GL_TEXTURE_GEN_MODE, modes[i]);
        }
        EXPECT_TRUE(Near(Process().texCoord,
                         {2 * expected(0, modes[0]), expected(1, modes[1]), -expected(2, modes[2]),
                          expected(3, modes[3])},
                         1e-4))
            << "case " << &modes - cases;
    }
}

// The change of material has the vertex lit at once, and its texture coordinates made later.
TEST_F(VertexFormulas, ASphereMapAfterTheLightingStillUsesTheEyeNormal) {
    glEnable(GL_LIGHTING);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    const Primitives litEarly = FeedbackOf([] {
        Place([] {
            glBegin(GL_POINTS);
            glVertex3dv(OBJECT.data());
            glMaterialf(GL_FRONT, GL_SHININESS, 3);
            glEnd();
        });
    });
    // Process changes no material between vertex and end, so it supplies the value without early
    // lighting.
    EXPECT_NEAR(litEarly.at(0).corners[0].texCoord[0], Process().texCoord[0], 1e-5);
}

using Fog = PixelWindow;

TEST_F(Fog, FadesByTheDepthOnEitherSideOfTheEye) {
    glEnable(GL_FOG);
    glFogfv(GL_FOG_COLOR, Float4{0, 1, 0, 1}.data());
    glFogf(GL_FOG_DENSITY, 1.5f);
    glFogf(GL_FOG_START, 0.25f);
    glFogf(GL_FOG_END, 0.75f);
    SetColor(RED);
    // Eye z is negative in front of the eye; 0.6 lies behind it and has to fade as -0.6 would.
    for (const double z : {-0.1, -0.4, 0.6, -0.9}) {
        const double d = std::abs(z);
        // The density of 1.5 is squared in GL_EXP2, hence 2.25. The linear factor for the
        // distances 0.1, 0.4, 0.6 and 0.9 is 1 (clamped from 1.3), 0.7, 0.3 and 0 (clamped from
        // -0.3).
        for (const auto& [mode, factor] : {std::pair(GL_EXP, std::exp(-1.5 * d)),
                                           {GL_EXP2, std::exp(-2.25 * d * d)},
                                           {GL_LINEAR, std::clamp((0.75 - d) / 0.5, 0.0, 1.0)}}) {
            glFogi(GL_FOG_MODE, mode);
            // Without this the translations would add up over the loop.
            glLoadIdentity();
            glTranslated(0, 0, z);
            glRecti(0, 0, 4, 4);
            // The pixel rectangle takes its fog from the raster position, so both ways of drawing
            // are checked at the same depth.
            glRasterPos2i(8, 0);
            glDrawPixels(1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &RED);
            for (const Rgba pixel : {window.ReadPixel(1, 1), window.ReadPixel(8, 0)}) {
                // Red fades into green fog, so red shows the factor and green its complement.
                EXPECT_NEAR(pixel.r, 255 * factor, 1.5) << mode << " at " << z;
                EXPECT_NEAR(pixel.g, 255 * (1 - factor), 1.5) << mode << " at " << z;
            }
        }
    }
}

TEST(IndexFog, AddsItsShareOfTheFogIndex) {
    GlBitmap bitmap({.colorBits = 8});
    PixelOrtho(bitmap);
    glDisable(GL_DITHER);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogi(GL_FOG_INDEX, 40);
    glIndexi(10);
    glTranslatef(0, 0, -0.25f);
    glRecti(0, 0, 4, 4);
    // The default fog range from 0 to 1 gives a factor of 0.75 at this depth, and 10 + 0.25 * 40 =
    // 20.
    EXPECT_EQ(bitmap.Raw(1, 1), 20u);
}

using RasterPosition = PixelWindow;

TEST_F(RasterPosition, OutsideTheVolumeOnlyLosesItsValidity) {
    glEnable(GL_DEPTH_TEST);
    // Polygon offset must not reach the raster position, whose depth is expected to stay 0.5.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0, 5000);
    SetColor(RED);
    glRasterPos2i(1, 2);
    // Keeps x <= 30, well inside the window, so that x = 31 fails by this plane alone.
    const double plane[] = {-1, 0, 0, 30};
    glClipPlane(GL_CLIP_PLANE1, plane);
    glEnable(GL_CLIP_PLANE1);
    // A refused position must keep the red stored with the last valid one, so the current colour
    // is made different.
    SetColor(GREEN);
    for (const Float4& outside : {Float4{-1, 2, 0, 1}, {1, 2, 3, 1}, {31, 2, 0, 1}, {0, 0, 0, 0}}) {
        glRasterPos4fv(outside.data());
        EXPECT_EQ(GetFloats(GL_CURRENT_RASTER_POSITION_VALID)[0], 0);
        EXPECT_TRUE(Near(GetFloats(GL_CURRENT_RASTER_POSITION), {1, 2, 0.5, 1}));
        EXPECT_TRUE(Near(GetFloats(GL_CURRENT_RASTER_COLOR), {1, 0, 0, 1}));
    }
    // Just inside the plane: a valid position makes the state valid again.
    glRasterPos2s(29, 2);
    EXPECT_EQ(GetFloats(GL_CURRENT_RASTER_POSITION_VALID)[0], 1);
}

}  // namespace
}  // namespace test
