/*
 * Keeps a main-thread matrix stack and current colour in a function-local static, and draws
 * immediate geometry by building interleaved vertices on the CPU and streaming them through one
 * growable buffer and vertex array per GL context. Each draw builds its vertices, picks a stock
 * program through ScopedProgram (drawRect keeps a caller's bound program instead), then hands them
 * to submit, which uploads them, binds the stock vertex array, sets "kMvp" from mvp() and draws.
 * The stock objects are rebuilt whenever the current context's id differs from the one they were
 * made in. The matrix calls touch only CPU state, so they need no context, only the main thread.
 */
#include "kit/GlDraw.h"

#include "kit/Errors.h"
#include "kit/GlBuffer.h"
#include "kit/GlProgram.h"
#include "kit/GlState.h"
#include "kit/GlTexture.h"
#include "kit/ThreadCheck.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace kit::gl {
namespace {

// ---- matrix stack (plain CPU state of the main thread) ----
struct Matrices {
    mat4 projection{1.0f};
    mat4 modelView{1.0f};
    std::vector<mat4> modelViewStack;
    // Filled by pushMatrices as (projection, model-view) and kept apart from modelViewStack, so
    // model-view pushes and full pushes nest independently: popping one stack never consumes an
    // entry of the other.
    std::vector<std::pair<mat4, mat4>> stack;  // projection, model-view
    ColorA color{1, 1, 1, 1};
};

Matrices& matrices() {
    // Function-local static, built on first use, so the matrices exist before any window calls
    // setWindowMatrices.
    static Matrices m;
    return m;
}

// ---- stock programs and vertex storage of the immediate draws, one set per GL context ----
constexpr const char* STOCK_VERTEX = R"(#version 330 core
in vec4 kPosition;
in vec2 kTexCoord;
in vec4 kColor;
uniform mat4 kMvp;
out vec2 vTexCoord;
out vec4 vColor;
void main() {
    vTexCoord = kTexCoord;
    vColor = kColor;
    gl_Position = kMvp * kPosition;
}
)";

// Ignores vTexCoord: solid draws output the per-vertex colour only.
constexpr const char* STOCK_COLOR_FRAGMENT = R"(#version 330 core
in vec2 vTexCoord;
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor; }
)";

// Multiplies the texel by the vertex colour, so the current colour tints textures; white leaves
// them unchanged.
constexpr const char* STOCK_TEXTURE_FRAGMENT = R"(#version 330 core
uniform sampler2D kTexture;
in vec2 vTexCoord;
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor * texture(kTexture, vTexCoord); }
)";

struct Vertex {
    // Interleaved in the order submit's attributes expect. With 4-byte floats a vertex is 32
    // bytes: position at offset 0, texture coordinate at 8, colour at 16.
    float x, y, u, v, r, g, b, a;
};

struct Stock {
    // Id of the context the members below were made in; 0 until the first immediate draw.
    unsigned long long context = 0;
    ProgramRef colorProgram, textureProgram;
    std::unique_ptr<VertexArray> vao;
    std::unique_ptr<Buffer> vbo;
};

Stock& stock() {
    static Stock s;
    // Id of the context current now; comparing it with s.context detects a new or replaced
    // context.
    const auto context = detail::requireContext("Immediate draw");
    if (s.context != context) {
        // Objects of an earlier context are dropped without GL calls (they release only in the
        // context that made them).
        s = Stock{};
        s.context = context;
        s.colorProgram = Program::create(STOCK_VERTEX, STOCK_COLOR_FRAGMENT);
        s.textureProgram = Program::create(STOCK_VERTEX, STOCK_TEXTURE_FRAGMENT);
        // The sampler is pointed at unit 0 once, at creation, matching the unit drawTexture binds
        // its texture to.
        s.textureProgram->set("kTexture", 0);
    }
    return s;
}

Vertex vertex(vec2 p, vec2 uv, const ColorA& c) {
    // Field order matches Vertex: position, then texture coordinate, then colour.
    return {p.x, p.y, uv.x, uv.y, c.r, c.g, c.b, c.a};
}

// Draws vertices with the program in use, feeding the standard attributes and "kMvp", and leaves
// the vertex array and array buffer bindings as they were.
void submit(const std::vector<Vertex>& vertices, GLenum mode) {
    // An empty list returns before stock(), so it makes no GL call and needs no context.
    if (vertices.empty()) return;
    Stock& s = stock();
    // The caller's bindings are read first so they can be put back after the draw; the program in
    // use is read because drawRect may draw with the caller's own program.
    GLint previousVao = 0, previousBuffer = 0, program = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);

    const size_t bytes = vertices.size() * sizeof(Vertex);
    // The buffer only grows, with room for at least 64 vertices. Ten vertices (320 bytes) get a
    // 2048-byte buffer; a later 100-vertex draw (3200 bytes) replaces it with a 3200-byte one. The
    // vertex array is rebuilt too, because its attributes point at the old buffer.
    if (!s.vbo || s.vbo->size() < bytes) {
        s.vbo = std::make_unique<Buffer>(BufferTarget::Array, std::max<size_t>(bytes, 64 * sizeof(Vertex)),
                                         nullptr, BufferUsage::StreamDraw);
        s.vao = std::make_unique<VertexArray>();
        s.vao->attrib(*s.vbo, ATTRIB_POSITION, 2, sizeof(Vertex), offsetof(Vertex, x));
        s.vao->attrib(*s.vbo, ATTRIB_TEXCOORD, 2, sizeof(Vertex), offsetof(Vertex, u));
        s.vao->attrib(*s.vbo, ATTRIB_COLOR, 4, sizeof(Vertex), offsetof(Vertex, r));
    }
    // Each call overwrites from offset 0; bytes left over from a larger earlier draw stay in the
    // buffer but lie past the drawn count.
    s.vbo->upload(0, bytes, vertices.data());
    s.vao->bind();
    // Looked up on every draw, in whichever program is in use, since that may be a caller's
    // program; when the program lacks "kMvp" (location -1) no matrix is set.
    const GLint mvpLocation = glGetUniformLocation(static_cast<GLuint>(program), UNIFORM_MVP_NAME);
    if (mvpLocation >= 0) glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, glm::value_ptr(mvp()));
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));

    // Putting the vertex array back also restores its element-array binding, which is part of
    // vertex-array state.
    glBindVertexArray(static_cast<GLuint>(previousVao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
}

// With drawRect's default uvs, {0, 1} and {1, 0}, a rectangle (0, 0)-(10, 20) gets tl (0, 0) uv
// (0, 1), tr (10, 0) uv (1, 1), bl (0, 20) uv (0, 0) and br (10, 20) uv (1, 0).
std::vector<Vertex> quad(const Rect& r, vec2 uvTL, vec2 uvBR, const ColorA& c) {
    // Two triangles: top-left, top-right, bottom-left and bottom-left, top-right, bottom-right.
    const Vertex tl = vertex({r.x1, r.y1}, uvTL, c), tr = vertex({r.x2, r.y1}, {uvBR.x, uvTL.y}, c);
    const Vertex bl = vertex({r.x1, r.y2}, {uvTL.x, uvBR.y}, c), br = vertex({r.x2, r.y2}, uvBR, c);
    return {tl, tr, bl, bl, tr, br};
}

}  // namespace

void setWindowMatrices(float w, float h) {
    BW_ASSERT_MAIN_THREAD();
    Matrices& m = matrices();
    // Bottom h and top 0 flip y so that it grows downwards. For 800 × 600, point (0, 0) maps to
    // clip (-1, 1) and (800, 600) maps to (1, -1); z must lie within [-1, 1].
    m.projection = glm::ortho(0.0f, w, h, 0.0f, -1.0f, 1.0f);
    // Only the current matrices change; both saved stacks are left as they were.
    m.modelView = mat4(1.0f);
}

void setMatrices(const mat4& projection, const mat4& modelView) {
    BW_ASSERT_MAIN_THREAD();
    matrices().projection = projection;
    matrices().modelView = modelView;
}

mat4 projectionMatrix() {
    BW_ASSERT_MAIN_THREAD();
    return matrices().projection;
}
mat4 modelViewMatrix() {
    BW_ASSERT_MAIN_THREAD();
    return matrices().modelView;
}
mat4 mvp() {
    BW_ASSERT_MAIN_THREAD();
    // Vertices pass through the model-view matrix first, then the projection.
    return matrices().projection * matrices().modelView;
}

void pushModelView() {
    BW_ASSERT_MAIN_THREAD();
    matrices().modelViewStack.push_back(matrices().modelView);
}

void popModelView() {
    BW_ASSERT_MAIN_THREAD();
    Matrices& m = matrices();
    // An unbalanced pop leaves the model-view matrix unchanged instead of failing.
    if (m.modelViewStack.empty()) return;
    m.modelView = m.modelViewStack.back();
    m.modelViewStack.pop_back();
}

void pushMatrices() {
    BW_ASSERT_MAIN_THREAD();
    matrices().stack.emplace_back(matrices().projection, matrices().modelView);
}

void popMatrices() {
    BW_ASSERT_MAIN_THREAD();
    Matrices& m = matrices();
    // An empty stack leaves both matrices unchanged.
    if (m.stack.empty()) return;
    m.projection = m.stack.back().first;
    m.modelView = m.stack.back().second;
    m.stack.pop_back();
}

void translate(vec2 d) {
    BW_ASSERT_MAIN_THREAD();
    // z = 0, so only x and y move.
    translate(vec3(d, 0.0f));
}
void translate(vec3 d) {
    BW_ASSERT_MAIN_THREAD();
    // glm::translate multiplies on the right, so the move happens in the current local frame:
    // after scale({2, 2}), translate({5, 0}) shifts drawing by 10 points.
    matrices().modelView = glm::translate(matrices().modelView, d);
}
void scale(vec2 s) {
    BW_ASSERT_MAIN_THREAD();
    // A z factor of 1 leaves depth unscaled.
    scale(vec3(s, 1.0f));
}
void scale(vec3 s) {
    BW_ASSERT_MAIN_THREAD();
    matrices().modelView = glm::scale(matrices().modelView, s);
}
void multModelView(const mat4& m) {
    BW_ASSERT_MAIN_THREAD();
    // Right-multiplied, like translate and scale, so m acts in the current local frame.
    matrices().modelView = matrices().modelView * m;
}

void color(const ColorA& c) {
    BW_ASSERT_MAIN_THREAD();
    matrices().color = c;
}
ColorA currentColor() {
    BW_ASSERT_MAIN_THREAD();
    return matrices().color;
}

void drawRect(const Rect& rect, vec2 uvTopLeft, vec2 uvBottomRight) {
    BW_ASSERT_MAIN_THREAD();
    const auto vertices = quad(rect, uvTopLeft, uvBottomRight, currentColor());
    // With a caller's program in use, that program and its uniforms draw the quad; the current
    // colour still reaches it through the colour attribute.
    if (Program::current() != 0) {
        submit(vertices, GL_TRIANGLES);
        return;
    }
    // ScopedProgram swaps in the stock colour program for this draw only and restores the caller's
    // program afterwards.
    ScopedProgram program(*stock().colorProgram);
    submit(vertices, GL_TRIANGLES);
}

void drawTexture(const Texture& texture, const Rect& rect) {
    BW_ASSERT_MAIN_THREAD();
    // The whole texture: an area from (0, 0) to its width and height in texels.
    drawTexture(texture, rect, {0, 0, texture.width(), texture.height()});
}

void drawTexture(const Texture& texture, const Rect& rect, const Area& source) {
    BW_ASSERT_MAIN_THREAD();
    // Texel area turned into texture coordinates; the corner (x1, y1) of the result goes to the
    // rectangle's top-left.
    const Rect uv = texture.texCoords(source);
    const auto vertices = quad(rect, {uv.x1, uv.y1}, {uv.x2, uv.y2}, currentColor());
    ScopedProgram program(*stock().textureProgram);
    // Unit 0, the unit the stock texture program's sampler was set to when it was created.
    ScopedTextureBind bind(texture, 0);
    submit(vertices, GL_TRIANGLES);
}

void drawLineStrip(const std::vector<vec2>& points) {
    BW_ASSERT_MAIN_THREAD();
    // A single point, or none, makes no segment and draws nothing.
    if (points.size() < 2) return;
    std::vector<Vertex> vertices;
    vertices.reserve(points.size());
    const ColorA c = currentColor();
    // Texture coordinates are zero because the colour program ignores them.
    for (vec2 p : points) vertices.push_back(vertex(p, {0, 0}, c));
    ScopedProgram program(*stock().colorProgram);
    submit(vertices, GL_LINE_STRIP);
}

void drawTriangles(const std::vector<vec2>& positions, const std::vector<ColorA>& colors,
                   const std::vector<uint32_t>& indices) {
    BW_ASSERT_MAIN_THREAD();
    // Checked before any index is read, so a count mismatch raises even when the indices touch
    // only valid vertices.
    if (positions.size() != colors.size())
        throw GlError("drawTriangles: " + std::to_string(positions.size()) + " positions but " +
                      std::to_string(colors.size()) + " colours");
    std::vector<Vertex> vertices;
    if (indices.empty()) {
        // Leftover positions beyond a multiple of three are dropped: 7 positions draw two
        // triangles and ignore the seventh.
        for (size_t i = 0; i + 3 <= positions.size(); i += 3)
            for (size_t k = i; k < i + 3; ++k) vertices.push_back(vertex(positions[k], {0, 0}, colors[k]));
    } else {
        // A trailing index group of fewer than three is dropped as well. An index out of range
        // raises before anything is submitted, so a bad list never draws part of its triangles.
        for (size_t i = 0; i + 3 <= indices.size(); i += 3)
            for (size_t k = i; k < i + 3; ++k) {
                if (indices[k] >= positions.size()) throw GlError("drawTriangles: index out of range");
                vertices.push_back(vertex(positions[indices[k]], {0, 0}, colors[indices[k]]));
            }
    }
    // Each vertex carries its own colour; the current colour is not used here.
    ScopedProgram program(*stock().colorProgram);
    submit(vertices, GL_TRIANGLES);
}

int maxTextureUnits() {
    BW_ASSERT_MAIN_THREAD();
    GLint v = 0;
    // Queried from GL on every call, not cached, so the context must be current; Fbo::create
    // checks sizes against maxTextureSize.
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &v);
    return v;
}

int maxTextureSize() {
    BW_ASSERT_MAIN_THREAD();
    GLint v = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
    return v;
}

}  // namespace kit::gl
