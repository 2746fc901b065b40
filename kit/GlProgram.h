#pragma once
// Shader programs built from a vertex and a fragment source. Main thread only, with the GL
// context current.
//
// Before linking, the kit binds its standard vertex attributes to fixed locations so that its
// immediate draws (GlDraw.h) can feed any program: "kPosition" (vec2 or vec3/vec4) at
// ATTRIB_POSITION, "kTexCoord" (vec2) at ATTRIB_TEXCOORD, "kColor" (vec4) at ATTRIB_COLOR.
// Immediate draws set the uniform "kMvp" (mat4) from the kit's matrix stack when the program
// has it. Layout qualifiers in the sources take precedence over these bindings.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kit::gl {

constexpr unsigned ATTRIB_POSITION = 0;
constexpr unsigned ATTRIB_TEXCOORD = 1;
constexpr unsigned ATTRIB_COLOR = 2;
constexpr const char* ATTRIB_POSITION_NAME = "kPosition";
constexpr const char* ATTRIB_TEXCOORD_NAME = "kTexCoord";
constexpr const char* ATTRIB_COLOR_NAME = "kColor";
constexpr const char* UNIFORM_MVP_NAME = "kMvp";

class Program {
public:
    // Compiles and links. A compile or link failure raises GlslError whose message names the
    // stage and carries the driver's log.
    static std::shared_ptr<Program> create(const std::string& vertexSource,
                                           const std::string& fragmentSource);

    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    unsigned id() const { return BW_ON_MAIN_THREAD(id_); }
    // Makes this the current program (use ScopedProgram to restore the previous one).
    void bind() const;
    static void unbind();
    // The program currently in use by GL (0 for none).
    static unsigned current();

    bool has(const char* uniform) const { return BW_ON_MAIN_THREAD(uniformLocation(uniform) >= 0); }
    int uniformLocation(const char* uniform) const;  // -1 when the program has no such uniform
    int attribLocation(const char* attribute) const;

    // Uniforms by name. A name the program does not have is ignored (the driver drops unused
    // uniforms). The program need not be bound: the current program is restored afterwards.
    void set(const char* name, int value) const;
    void set(const char* name, float value) const;
    void set(const char* name, bool value) const;
    void set(const char* name, vec2 value) const;
    void set(const char* name, vec3 value) const;
    void set(const char* name, vec4 value) const;
    void set(const char* name, const Color& value) const;              // as vec3
    void set(const char* name, const ColorA& value) const;             // as vec4
    void set(const char* name, const mat4& value) const;               // not transposed
    void set(const char* name, const int* values, int count) const;    // int / sampler arrays
    void set(const char* name, const float* values, int count) const;  // float arrays

private:
    Program() = default;
    template <class F>
    void withLocation(const char* name, F&& f) const;

    unsigned id_ = 0;
    unsigned long long context_ = 0;
    mutable std::unordered_map<std::string, int> locations_;
};

using ProgramRef = std::shared_ptr<Program>;

// The texture units the current program's 2-D samplers read (each element of a sampler array
// counted), in uniform order; empty without a program. A probe for tests of what the driver sees.
std::vector<int> currentSamplerUnits();

}  // namespace kit::gl
