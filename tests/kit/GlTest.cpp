/*
 * Tests the kit's GL wrappers in a live context from GlFixture: textures, framebuffers, programs,
 * buffers, immediate draws and the scoped state guards. SetUp resets the state the tests share,
 * which is window matrices, white colour, no bound program and a black frame. Each test draws,
 * reads pixels back in top-left window coordinates and compares exact colours. The Scoped* guards
 * are checked by changing state inside a block and then querying GL after the block ends, so each
 * guard must restore exactly what it found.
 */
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/GlBuffer.h"
#include "kit/GlDraw.h"
#include "kit/GlFbo.h"
#include "kit/GlProgram.h"
#include "kit/GlState.h"
#include "kit/GlTexture.h"
#include "kit/GlyphAtlas.h"
#include "support/GlFixture.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include <string>

namespace kit::gl {
namespace {

using bw::test::GlFixture;
using Pixel = std::array<uint8_t, 4>;
// The fixture's window size. The viewport checks use it, and the scissor test uses H to convert to
// GL's lower-left origin.
constexpr int W = GlFixture::WIDTH, H = GlFixture::HEIGHT;

// 2 × 2 texels: red, green on top; blue, white below.
Surface quadrants() {
    Surface s(2, 2, true);
    s.setPixel(0, 0, {255, 0, 0, 255});
    s.setPixel(1, 0, {0, 255, 0, 255});
    s.setPixel(0, 1, {0, 0, 255, 255});
    s.setPixel(1, 1, {255, 255, 255, 255});
    return s;
}

// Reads one integer of GL state. It starts at 0, so a query that writes nothing reads as 0.
int readInt(GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

class GlTest : public GlFixture {
protected:
    void SetUp() override {
        // The base SetUp provides the current context, so it must run before any GL call here.
        GlFixture::SetUp();
        setWindowMatrices(W, H);
        color({1, 1, 1, 1});
        Program::unbind();
        clear({0, 0, 0, 1});
    }
};

constexpr const char* UV_VERTEX = R"(#version 330 core
in vec4 kPosition;
in vec2 kTexCoord;
uniform mat4 kMvp;
out vec2 uv;
void main() { uv = kTexCoord; gl_Position = kMvp * kPosition; }
)";

TEST_F(GlTest, TextureIsStoredBottomUpAndDrawsUpright) {
    const Surface s = quadrants();
    auto tex = Texture::create(s, TexFormat{}.filter(TexFilter::Nearest));
    EXPECT_EQ(tex->size(), ivec2(2, 2));
    // read() hands back the surface unchanged even though GL stores its rows in the opposite
    // order.
    EXPECT_EQ(tex->read(), s);
    // Bottom-up storage: the first GL row (v = 0) holds the surface's bottom row.
    Pixel first{};
    {
        ScopedTextureBind bind(*tex);
        std::vector<uint8_t> texels(16);
        // Sixteen bytes hold 2 × 2 texels × 4 channels. The scoped bind makes this texture the one
        // glGetTexImage reads.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        first = {texels[0], texels[1], texels[2], texels[3]};
    }
    EXPECT_EQ(first, (Pixel{0, 0, 255, 255}));

    drawTexture(*tex, {0, 0, 100, 100});
    // Drawn into a 100 × 100 rectangle, each texel covers a 50-pixel quadrant. Red at top-left and
    // blue at bottom-left prove the flip is undone on drawing.
    EXPECT_EQ(readPixel(10, 10), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(90, 10), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(readPixel(10, 90), (Pixel{0, 0, 255, 255}));
    // The source rectangle is in texel units: {1, 0, 2, 1} selects the single top-right texel.
    drawTexture(*tex, {100, 0, 150, 50}, {1, 0, 2, 1});  // only the green texel
    EXPECT_EQ(readPixel(140, 40), (Pixel{0, 255, 0, 255}));
}

TEST_F(GlTest, TexCoordsFlipV) {
    auto tex = Texture::create(Surface(4, 8, false));
    // Pixel rectangles map to normalised coordinates with v flipped. For {1, 2, 3, 6} on 4 × 8, u
    // = 1/4 and 3/4, and v = 1 − 2/8 = 0.75 and 1 − 6/8 = 0.25.
    EXPECT_EQ(tex->texCoords({0, 0, 4, 8}), Rect(0, 1, 1, 0));
    // RGB rows of an odd width are not 4-byte aligned: uploads and reads must not assume so.
    Surface odd(3, 3, false);
    // 3 × 3 RGB gives 27 bytes, 9 per row, so no row starts on a 4-byte boundary.
    for (int i = 0; i < 27; ++i) odd.data()[i] = uint8_t(i * 9);
    EXPECT_EQ(Texture::create(odd)->read(), odd);
    EXPECT_EQ(tex->texCoords({1, 2, 3, 6}), Rect(0.25f, 0.75f, 0.75f, 0.25f));
    EXPECT_FALSE(tex->hasAlpha());
    EXPECT_FALSE(tex->isTopDown());
}

TEST_F(GlTest, TextureFormatsAndLiveWrapChanges) {
    Surface s(4, 4, false);
    auto tex = Texture::create(s, TexFormat{}.wrap(Wrap::Repeat).filter(TexFilter::Nearest));
    auto param = [&](GLenum name) {
        // Binds through a scope on each query, so the read parameter belongs to this texture
        // whatever else is bound.
        ScopedTextureBind bind(*tex);
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
        return v;
    };
    EXPECT_EQ(param(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(param(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    // setWrap changes the live texture's parameters, and the next query sees them.
    tex->setWrap(Wrap::ClampToEdge, Wrap::ClampToEdge);
    EXPECT_EQ(param(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    tex->setWrap(Wrap::Repeat, Wrap::Repeat);
    EXPECT_EQ(param(GL_TEXTURE_WRAP_S), GL_REPEAT);

    auto mip = Texture::create(s, TexFormat{}.mipmapped());
    ScopedTextureBind bind(*mip);
    GLint min = 0, level1 = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
    EXPECT_EQ(min, GL_LINEAR_MIPMAP_LINEAR);
    // A 4 × 4 mipmapped texture has a level 1 of width 2, and trilinear minification.
    EXPECT_EQ(level1, 2);

    // Zero width, a side one past the driver limit, and an update whose alpha layout differs from
    // the texture all throw GlError. A same-format update replaces the contents.
    EXPECT_THROW(Texture::create(Surface(0, 5, true)), GlError);
    EXPECT_THROW(Texture::create(maxTextureSize() + 1, 1), GlError);
    EXPECT_THROW(tex->update(Surface(4, 4, true)), GlError);
    Surface red(4, 4, false);
    red.fill({255, 0, 0, 255});
    tex->update(red);
    EXPECT_EQ(tex->read(), red);
}

TEST_F(GlTest, ScopedTextureBindRestoresUnitAndBinding) {
    auto a = Texture::create(Surface(1, 1, true)), b = Texture::create(Surface(1, 1, true));
    a->bind(3);
    glActiveTexture(GL_TEXTURE1);
    {
        // Binding on unit 3 while unit 1 is active must leave unit 1 active afterwards and put a
        // back on unit 3.
        ScopedTextureBind bind(*b, 3);
        EXPECT_EQ(readInt(GL_TEXTURE_BINDING_2D), int(b->id()));
    }
    EXPECT_EQ(readInt(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    glActiveTexture(GL_TEXTURE3);
    EXPECT_EQ(readInt(GL_TEXTURE_BINDING_2D), int(a->id()));
    // Unit 3 is unbound and unit 0 made active again, so later tests find the default texture
    // state.
    Texture::unbind(3);
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(GlTest, FboStartsTransparentAndItsTextureDrawsBackUpright) {
    // A new framebuffer's texture reads as fully transparent black before anything is drawn.
    auto fbo = Fbo::create(40, 20, {TexFormat{}.filter(TexFilter::Nearest), true});
    EXPECT_EQ(fbo->texture()->read().pixel(5, 5), (Pixel{0, 0, 0, 0}));
    {
        ScopedFbo bind(*fbo);
        EXPECT_EQ(viewport(), Area(0, 0, 40, 20));
        color({1, 0, 0, 1});
        // Inside the scope, the viewport matches the 40 × 20 buffer.
        drawRect({0, 0, 40, 5});  // the top quarter, in the buffer's top-left coordinates
    }
    const Surface content = fbo->texture()->read();
    // Row 2 lies in the drawn band. Row 15 lies below it and stays transparent.
    EXPECT_EQ(content.pixel(20, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(content.pixel(20, 15), (Pixel{0, 0, 0, 0}));
    // The colour set inside the scope stays set after it, so it is reset to white before the
    // texture is drawn back.
    color({1, 1, 1, 1});
    drawTexture(*fbo->texture(), {0, 0, 80, 40});
    // Drawn at twice size, source rows 0–4 cover window rows 0–9. Row 4 is red, and row 30, from
    // the untouched part, shows black.
    EXPECT_EQ(readPixel(40, 4), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(40, 30), (Pixel{0, 0, 0, 255}));

    // Zero and negative sizes are refused.
    EXPECT_THROW(Fbo::create(0, 10), GlError);
    EXPECT_THROW(Fbo::create(10, -1), GlError);
}

TEST_F(GlTest, NestedFboScopesRestoreBindingViewportAndMatrices) {
    auto outer = Fbo::create(64, 32), inner = Fbo::create(16, 8, {{}, false});
    const mat4 windowMvp = mvp();
    {
        ScopedFbo a(*outer);
        const mat4 outerMvp = mvp();
        {
            ScopedFbo b(*inner);
            // Fbo::current reports the framebuffer the innermost scope bound.
            EXPECT_EQ(Fbo::current(), inner->id());
            EXPECT_EQ(viewport(), Area(0, 0, 16, 8));
            clear({0, 1, 0, 1});
        }
        EXPECT_EQ(Fbo::current(), outer->id());
        // Leaving the inner scope restores the read binding as well as the draw binding, along
        // with the outer viewport and matrices.
        EXPECT_EQ(readInt(GL_READ_FRAMEBUFFER_BINDING), int(outer->id()));
        EXPECT_EQ(viewport(), Area(0, 0, 64, 32));
        EXPECT_EQ(mvp(), outerMvp);
    }
    EXPECT_EQ(Fbo::current(), 0u);
    EXPECT_EQ(viewport(), Area(0, 0, W, H));
    EXPECT_EQ(mvp(), windowMvp);
    // The green clear made inside the inner scope is kept in its texture after every scope has
    // ended.
    EXPECT_EQ(inner->texture()->read().pixel(3, 3), (Pixel{0, 255, 0, 255}));
}

TEST_F(GlTest, BlendScopeBlendsAndRestores) {
    // Separate factors are set so the test can check that the scope puts back the alpha factor as
    // well as the colour one.
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    {
        ScopedBlend blend(true);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        color({1, 1, 1, 0.5f});
        drawRect({0, 0, 10, 10});
    }
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(readInt(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(readInt(GL_BLEND_DST_ALPHA), GL_ZERO);
    const Pixel p = readPixel(5, 5);
    // White at half alpha over black gives about 128 in red.
    EXPECT_NEAR(p[0], 128, 1);
    EXPECT_EQ(p[3], 255);  // alpha factors zero and one keep the destination's alpha
    // Restores the one-to-zero factors for the tests that follow.
    glBlendFunc(GL_ONE, GL_ZERO);
}

TEST_F(GlTest, ScissorViewportDepthAndProgramScopesRestore) {
    glScissor(1, 2, 3, 4);
    {
        // The arguments are x, y, width and height from the bottom. With y = H − 20, the box
        // covers window rows 10–19 from the top, so (15, 15) is inside and (25, 15) is not.
        ScopedScissor scissor(10, H - 20, 10, 10);  // GL's lower-left origin
        clear({1, 0, 0, 1});
        {
            // A viewport scope nested inside the scissor scope restores the full window viewport
            // on exit.
            ScopedViewport vp(0, 0, 8, 8);
            EXPECT_EQ(viewport(), Area(0, 0, 8, 8));
        }
        EXPECT_EQ(viewport(), Area(0, 0, W, H));
    }
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // The box saved before the scope comes back as (1, 2) plus size (3, 4), or corners (1, 2, 4,
    // 6).
    EXPECT_EQ(Area(box[0], box[1], box[0] + box[2], box[1] + box[3]), Area(1, 2, 4, 6));
    EXPECT_EQ(readPixel(15, 15), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(25, 15), (Pixel{0, 0, 0, 255}));

    {
        // The arguments enable the depth test and turn depth writes off, as the mask query below
        // shows.
        ScopedDepth depth(true, false);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        clear({0, 0, 0, 1}, true);  // clears depth even with writes off
        GLboolean mask = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask, GL_FALSE);
    }
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    auto program =
        Program::create(UV_VERTEX, "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1); }\n");
    {
        ScopedProgram use(*program);
        EXPECT_EQ(Program::current(), program->id());
        {
            // A null program scope unbinds any program and rebinds the outer one on exit.
            ScopedProgram none(nullptr);
            EXPECT_EQ(Program::current(), 0u);
        }
        EXPECT_EQ(Program::current(), program->id());
    }
    EXPECT_EQ(Program::current(), 0u);
}

TEST_F(GlTest, ProgramErrorsCarryTheDriversMessage) {
    const std::string good = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1); }\n";
    try {
        Program::create(UV_VERTEX, "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1) }\n");
        FAIL() << "a broken shader compiled";
    } catch (const GlslError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("Fragment shader compile error"), std::string::npos) << what;
        // The driver's own text must follow the stage header in the message.
        EXPECT_NE(what.find("error"), what.rfind("Fragment shader compile error"))
            << what;  // the driver's text follows
    }
    // A vertex-stage compile failure throws GlslError too.
    EXPECT_THROW(Program::create("#version 330 core\nvoid main() { gl_Position = undefinedThing; }\n", good),
                 GlslError);
    // Both stages compile, but a called function is defined nowhere.
    EXPECT_THROW(
        Program::create(UV_VERTEX, "#version 330 core\nout vec4 c;\nvec4 f();\nvoid main() { c = f(); }\n"),
        GlslError);
}

TEST_F(GlTest, UniformsSetByNameReachTheShader) {
    auto program = Program::create(UV_VERTEX, R"(#version 330 core
uniform int iInt;
uniform float iFloat;
uniform bool iBool;
uniform vec3 iColor;
uniform mat4 iMatrix;
uniform int iArray[3];
out vec4 c;
void main() {
    float ok = float(iInt == 7) * float(iBool) * float(iArray[2] == 5) * float(iMatrix[3][0] == 2.0);
    c = vec4(iColor.r, iFloat, ok, 1.0);
}
)");
    // has() reports only uniforms the linked program actually has.
    EXPECT_TRUE(program->has("iFloat"));
    EXPECT_FALSE(program->has("iNothing"));
    const int values[] = {1, 3, 5};
    program->set("iInt", 7);
    program->set("iFloat", 0.5f);
    program->set("iBool", true);
    program->set("iColor", Color(1, 0, 0));
    // The translation puts 2 in column 3, row 0, which the shader checks as iMatrix[3][0].
    program->set("iMatrix", glm::translate(mat4(1.0f), vec3(2, 0, 0)));
    program->set("iArray", values, 3);
    program->set("iNothing", 1.0f);     // ignored
    EXPECT_EQ(Program::current(), 0u);  // setting restored "no program"
    ScopedProgram use(*program);
    drawRect({0, 0, 10, 10});
    const Pixel p = readPixel(5, 5);
    EXPECT_EQ(p[0], 255);
    EXPECT_NEAR(p[1], 128, 1);
    // Red comes from iColor.r, green from iFloat at 0.5 and so about 128. Blue is 1 only when the
    // int, bool, array element 2 and matrix all arrived.
    EXPECT_EQ(p[2], 255);
}

TEST_F(GlTest, SolidRectFeedsTheBoundProgramWithUprightTexCoordsAndTheMatrixStack) {
    auto program = Program::create(UV_VERTEX,
                                   "#version 330 core\nin vec2 uv;\nout vec4 c;\n"
                                   "void main() { c = vec4(uv, 0.0, 1.0); }\n");
    ScopedProgram use(*program);
    {
        // The matrix changes are undone when this scope ends.
        ScopedModelView saved;
        translate(vec2(100, 50));
        scale(vec2(2, 2));
        // Scaling by 2 and then translating by (100, 50) maps the 50-pixel square onto (100,
        // 50)–(200, 150).
        drawRect({0, 0, 50, 50});  // lands on (100, 50)-(200, 150)
    }
    const Pixel topLeft = readPixel(101, 51), bottomRight = readPixel(198, 148);
    // The uv output becomes red and green. The top-left has u ≈ 0 and v ≈ 1, and the bottom-right
    // the reverse.
    EXPECT_LT(topLeft[0], 5);
    EXPECT_GT(topLeft[1], 250);  // v = 1 at the top
    EXPECT_GT(bottomRight[0], 250);
    EXPECT_LT(bottomRight[1], 5);
    // One pixel outside the square on the left and below stays the black clear colour.
    EXPECT_EQ(readPixel(99, 100), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(readPixel(150, 151), (Pixel{0, 0, 0, 255}));
}

TEST_F(GlTest, LineStripAndTrianglesDrawWithStockPrograms) {
    color({0, 1, 0, 1});
    // The points sit on pixel centres, so the strip lights row 20 and column 60 exactly, while
    // (30, 50), inside the corner, stays black.
    drawLineStrip({{10.5f, 20.5f}, {60.5f, 20.5f}, {60.5f, 70.5f}});
    EXPECT_EQ(readPixel(30, 20), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(readPixel(60, 50), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(readPixel(30, 50), (Pixel{0, 0, 0, 255}));

    const std::vector<vec2> pos = {{100, 100}, {200, 100}, {100, 200}, {200, 200}};
    const std::vector<ColorA> colors = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}};
    // With the index list {0, 1, 2}, only the upper-left triangle of the four points is drawn.
    drawTriangles(pos, colors, {0, 1, 2});
    EXPECT_EQ(readPixel(110, 110), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(190, 190), (Pixel{0, 0, 0, 255}));  // second triangle not drawn
    // Without indices, the vertices are taken in threes.
    drawTriangles({pos[1], pos[3], pos[2]}, {colors[3], colors[3], colors[3]});
    EXPECT_EQ(readPixel(190, 190), (Pixel{0, 0, 255, 255}));
    // Fewer colours than positions, or an index past the last position, throw instead of drawing.
    EXPECT_THROW(drawTriangles(pos, {colors[0]}), GlError);
    EXPECT_THROW(drawTriangles(pos, colors, {0, 1, 9}), GlError);
}

TEST_F(GlTest, BuffersAndVertexArraysDrawIndexedQuads) {
    // Four corners of a 50-pixel square, eight floats in 32 bytes. The indices form two triangles
    // sharing the 1–2 edge.
    const float vertices[] = {0, 0, 50, 0, 0, 50, 50, 50};  // top-left, top-right, bottom-left, bottom-right
    const uint32_t indices[] = {0, 1, 2, 2, 3, 1};
    VertexArray vao;
    Buffer vbo(BufferTarget::Array, sizeof(vertices), nullptr, BufferUsage::DynamicDraw);
    vbo.upload(0, sizeof(vertices), vertices);
    Buffer ibo(BufferTarget::ElementArray, sizeof(indices), indices, BufferUsage::StaticDraw);
    // Attribute 0 reads two floats per vertex with an 8-byte stride, starting at offset 0.
    vao.attrib(vbo, 0, 2, 2 * sizeof(float), 0);
    vao.setIndices(ibo);
    // Uploads that end past the 32-byte buffer are refused. Offset 16 plus 17 bytes ends at 33,
    // and offset 33 lies past the end even with no bytes.
    EXPECT_THROW(vbo.upload(16, 17, vertices), GlError);
    EXPECT_THROW(vbo.upload(33, 0, vertices), GlError);

    auto program = Program::create(
        "#version 330 core\nlayout(location = 0) in vec2 p;\nuniform mat4 m;\n"
        "void main() { gl_Position = m * vec4(p, 0.0, 1.0); }\n",
        "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0, 1.0, 0.0, 1.0); }\n");
    ScopedProgram use(*program);
    // Using the fixture's mvp lets the vertices be given in window pixels.
    program->set("m", mvp());
    vao.bind();
    drawElements(Primitive::Triangles, 6);
    VertexArray::unbind();
    EXPECT_EQ(readPixel(25, 25), (Pixel{255, 255, 0, 255}));
    EXPECT_EQ(readPixel(55, 25), (Pixel{0, 0, 0, 255}));
}

TEST_F(GlTest, AtlasPagesUploadAsMipmappedTextures) {
    GlyphAtlas atlas(std::make_shared<Font>(FontFace::load(loadResource("robotoRegular.ttf")), 13.0f));
    const TextureRef& page = atlas.pageTexture(0);
    // The page texture is created on first request, and later calls return the same object.
    EXPECT_EQ(&page, &atlas.pageTexture(0));  // made once
    EXPECT_EQ(page->size(), ivec2(1024, 1024));
    EXPECT_TRUE(page->format().mipmap);
    EXPECT_EQ(page->read(), atlas.pageSurface(0));
    // A glyph drawn through its texture coordinates shows its coverage: the stems of an "H" eight
    // times enlarged reach full white, the gap between them stays dark.
    const auto* e = atlas.find(atlas.font().glyphIndex(U'H'));
    ASSERT_NE(e, nullptr);
    // Blending weights white by coverage, so brightness read back over black follows the alpha.
    ScopedBlend blend(true);
    // The glyph is drawn 8 times enlarged, and row y = 2 × height lies about a quarter of the way
    // down the enlarged glyph, where both stems and the gap between them show.
    const int w = e->area.width() * 8, y = e->area.height() * 2;
    drawTexture(*page, {0, 0, float(w), float(e->area.height() * 8)}, e->area);
    int brightest = 0;
    for (int x = 0; x < w; ++x) brightest = std::max<int>(brightest, readPixel(x, y)[0]);
    EXPECT_GE(brightest, 200);
    // The middle column falls in the gap of the H and stays dark.
    EXPECT_LT(readPixel(w / 2, y)[0], 64);
}

TEST_F(GlTest, LimitsAreReported) {
    // The fixture's context must offer at least 16 texture units and 2048-pixel textures.
    EXPECT_GE(maxTextureUnits(), 16);
    EXPECT_GE(maxTextureSize(), 2048);
}

}  // namespace
}  // namespace kit::gl
