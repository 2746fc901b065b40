#include "kit/Errors.h"
#include "kit/GlBuffer.h"
#include "kit/GlDraw.h"
#include "kit/GlFbo.h"
#include "kit/GlProgram.h"
#include "kit/GlState.h"
#include "kit/GlTexture.h"
#include "support/GlFixture.h"

#include <epoxy/gl.h>

#include <memory>

namespace kit::gl {
namespace {

using bw::test::GlFixture;

// Destroys the shared window and makes a new one; this suite holds this one test only, so the
// suites after it get the new window through their own set-up.
using GlLifetime = GlFixture;

TEST_F(GlLifetime, ObjectsOutlivingTheirContextReleaseWithoutGl) {
    const char* vs = "#version 330 core\nin vec4 kPosition;\nvoid main() { gl_Position = kPosition; }\n";
    const char* fs = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    auto texture = Texture::create(Surface(4, 4, true));
    auto survivor = Texture::create(Surface(4, 4, true));
    auto fbo = Fbo::create(8, 8);
    auto program = Program::create(vs, fs);
    auto buffer = std::make_unique<Buffer>(BufferTarget::Array, 64, nullptr, BufferUsage::DynamicDraw);
    auto vao = std::make_unique<VertexArray>();
    setWindowMatrices(WIDTH, HEIGHT);
    drawRect({0, 0, 1, 1});  // makes the stock objects of this context

    destroyContext();
    texture.reset();
    fbo.reset();
    program.reset();
    buffer.reset();
    vao.reset();
    EXPECT_THROW(Texture::create(Surface(1, 1, true)), GlError);  // instead of calling GL without a context

    // A new context numbers its objects from the start again: releasing the old survivor must not
    // delete the new context's texture that happens to have the same name.
    SetUpTestSuite();
    SetUp();
    std::vector<TextureRef> fresh;
    while (fresh.empty() || fresh.back()->id() < survivor->id())
        fresh.push_back(Texture::create(Surface(1, 1, true)));
    survivor.reset();
    for (const auto& t : fresh) EXPECT_TRUE(glIsTexture(t->id())) << t->id();

    // The immediate draws make their stock objects again for the new context.
    setWindowMatrices(WIDTH, HEIGHT);
    clear({0, 0, 0, 1});
    color({0, 0, 1, 1});
    drawRect({0, 0, 10, 10});
    EXPECT_EQ(readPixel(5, 5), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    color({1, 1, 1, 1});
}

}  // namespace
}  // namespace kit::gl
