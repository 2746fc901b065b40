/*
 * Compiles, links and feeds GLSL programs. create compiles both stages, binds the standard
 * attribute names to fixed locations, links, then drops the shader objects. Each uniform setter
 * looks up and caches the uniform's location, then writes the value through withProgram, which
 * switches the current program only when it differs and switches back afterwards. A program
 * records its context id and deletes its GL name only while that context is current.
 * currentSamplerUnits reads back the sampler units of whatever program is in use.
 */
#include "kit/GlProgram.h"

#include "kit/Errors.h"
#include "kit/GlState.h"
#include "kit/ThreadCheck.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <string>

namespace kit::gl {
namespace {

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one character, so the buffer is writable even when the driver reports a log length
    // of 0.
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    // Cut at the first NUL: for a reported length of 12 the driver writes 11 characters and a
    // terminator, so 11 are kept.
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

GLuint compile(GLenum stage, const std::string& source) {
    // Only vertex and fragment stages are compiled here, hence the two-way label in the error.
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        const std::string log = shaderLog(shader);
        // Deleted before the throw, so a failed compile leaves no shader object behind.
        glDeleteShader(shader);
        throw GlslError(std::string(stage == GL_VERTEX_SHADER ? "Vertex" : "Fragment") +
                        " shader compile error: " + log);
    }
    return shader;
}

// Runs f with the program in use and puts the previous program back.
template <class F>
void withProgram(GLuint id, F&& f) {
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    // glUseProgram is called only when the program must change, and it is switched back below only
    // in that case.
    if (static_cast<GLuint>(previous) != id) glUseProgram(id);
    f();
    if (static_cast<GLuint>(previous) != id) glUseProgram(static_cast<GLuint>(previous));
}

}  // namespace

std::shared_ptr<Program> Program::create(const std::string& vertexSource, const std::string& fragmentSource) {
    BW_ASSERT_MAIN_THREAD();
    detail::requireContext("Shader program");
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = 0;
    try {
        fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        // The vertex shader already exists, so it is deleted before the fragment error is passed
        // on.
        glDeleteShader(vs);
        throw;
    }
    std::shared_ptr<Program> p(new Program);
    p->context_ = detail::currentContext();
    p->id_ = glCreateProgram();
    glAttachShader(p->id_, vs);
    glAttachShader(p->id_, fs);
    // Bound before linking, because attribute bindings take effect at link time.
    glBindAttribLocation(p->id_, ATTRIB_POSITION, ATTRIB_POSITION_NAME);
    glBindAttribLocation(p->id_, ATTRIB_TEXCOORD, ATTRIB_TEXCOORD_NAME);
    glBindAttribLocation(p->id_, ATTRIB_COLOR, ATTRIB_COLOR_NAME);
    glLinkProgram(p->id_);
    // Once linked, the program no longer needs its shader objects; detaching and deleting them
    // frees them now rather than when the program is deleted.
    glDetachShader(p->id_, vs);
    glDetachShader(p->id_, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(p->id_, GL_LINK_STATUS, &ok);
    // On a link failure p is released on the way out, and its destructor deletes the program,
    // since its context is still current.
    if (ok != GL_TRUE) throw GlslError("Shader link error: " + programLog(p->id_));
    return p;
}

Program::~Program() {
    BW_ASSERT_MAIN_THREAD();
    // A program from another context keeps its name undeleted: that context alone may free it.
    if (id_ && detail::isCurrent(context_)) glDeleteProgram(id_);
}

void Program::bind() const {
    BW_ASSERT_MAIN_THREAD();
    glUseProgram(id_);
}
void Program::unbind() {
    BW_ASSERT_MAIN_THREAD();
    glUseProgram(0);
}

unsigned Program::current() {
    BW_ASSERT_MAIN_THREAD();
    GLint id = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &id);
    return static_cast<unsigned>(id);
}

int Program::uniformLocation(const char* name) const {
    BW_ASSERT_MAIN_THREAD();
    // Misses are cached as -1 too, so a name the program lacks reaches GL once; each lookup still
    // builds a std::string key from name.
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    const int location = glGetUniformLocation(id_, name);
    locations_.emplace(name, location);
    return location;
}

int Program::attribLocation(const char* name) const {
    BW_ASSERT_MAIN_THREAD();
    return glGetAttribLocation(id_, name);
}

template <class F>
void Program::withLocation(const char* name, F&& f) const {
    BW_ASSERT_MAIN_THREAD();
    const int location = uniformLocation(name);
    // A missing uniform returns before the program is switched, so it costs no GL state change.
    if (location < 0) return;
    // glUniform writes to the program in use, hence the temporary switch through withProgram.
    withProgram(id_, [&] { f(location); });
}

void Program::set(const char* name, int v) const {
    BW_ASSERT_MAIN_THREAD();
    withLocation(name, [&](int l) { glUniform1i(l, v); });
}
void Program::set(const char* name, float v) const {
    BW_ASSERT_MAIN_THREAD();
    withLocation(name, [&](int l) { glUniform1f(l, v); });
}
void Program::set(const char* name, bool v) const {
    BW_ASSERT_MAIN_THREAD();
    // GLSL bools are set as int: true becomes 1, false becomes 0.
    withLocation(name, [&](int l) { glUniform1i(l, v ? 1 : 0); });
}
void Program::set(const char* name, vec2 v) const {
    BW_ASSERT_MAIN_THREAD();
    withLocation(name, [&](int l) { glUniform2f(l, v.x, v.y); });
}
void Program::set(const char* name, vec3 v) const {
    BW_ASSERT_MAIN_THREAD();
    withLocation(name, [&](int l) { glUniform3f(l, v.x, v.y, v.z); });
}
void Program::set(const char* name, vec4 v) const {
    BW_ASSERT_MAIN_THREAD();
    withLocation(name, [&](int l) { glUniform4f(l, v.x, v.y, v.z, v.w); });
}
void Program::set(const char* name, const Color& c) const {
    BW_ASSERT_MAIN_THREAD();
    set(name, vec3(c.r, c.g, c.b));
}
void Program::set(const char* name, const ColorA& c) const {
    BW_ASSERT_MAIN_THREAD();
    set(name, vec4(c.r, c.g, c.b, c.a));
}
void Program::set(const char* name, const mat4& m) const {
    BW_ASSERT_MAIN_THREAD();
    withLocation(name, [&](int l) { glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(m)); });
}
void Program::set(const char* name, const int* values, int count) const {
    BW_ASSERT_MAIN_THREAD();
    // Writes count elements starting at the array's location.
    withLocation(name, [&](int l) { glUniform1iv(l, count, values); });
}
void Program::set(const char* name, const float* values, int count) const {
    BW_ASSERT_MAIN_THREAD();
    withLocation(name, [&](int l) { glUniform1fv(l, count, values); });
}

std::vector<int> currentSamplerUnits() {
    BW_ASSERT_MAIN_THREAD();
    std::vector<int> units;
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // With no program in use there are no samplers to report.
    if (program == 0) return units;
    const GLuint id = static_cast<GLuint>(program);
    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint u = 0; u < count; ++u) {
        // Names are read into 256 bytes, so longer uniform names are cut short.
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, static_cast<GLuint>(u), sizeof name, nullptr, &size, &type, name);
        // Only 2-D samplers are counted; other sampler and uniform types are skipped.
        if (type != GL_SAMPLER_2D) continue;
        // An array is reported by its first element's name, "textures[0]".
        std::string base(name);
        // Strips the "[0]" suffix so that each element's name can be rebuilt below.
        if (const auto bracket = base.find('['); bracket != std::string::npos) base.resize(bracket);
        for (GLint i = 0; i < size; ++i) {
            // For "textures[0]" with size 3 this queries "textures[0]", "textures[1]" and
            // "textures[2]"; a lone sampler is queried by its plain name.
            const std::string element = size > 1 ? base + "[" + std::to_string(i) + "]" : base;
            GLint unit = 0;
            // The unit read back is the value last set on that sampler, for example by set(name,
            // int).
            glGetUniformiv(id, glGetUniformLocation(id, element.c_str()), &unit);
            units.push_back(unit);
        }
    }
    return units;
}

}  // namespace kit::gl
