/*
 * Wraps GL buffer objects and vertex arrays and issues draws with the bound program. Each object
 * stores the context it was made in, from detail::requireContext, and deletes its GL name only
 * while detail::isCurrent says that context is current. SavedBuffer restores the target's binding
 * around creating and uploading. attrib and setIndices, by contrast, leave their vertex array and
 * buffers bound.
 */
#include "kit/GlBuffer.h"

#include "kit/Errors.h"
#include "kit/GlState.h"
#include "kit/ThreadCheck.h"

#include <epoxy/gl.h>

#include <string>

namespace kit::gl {
namespace {

GLenum glTarget(BufferTarget t) {
    return t == BufferTarget::Array ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
}

GLenum glUsage(BufferUsage u) {
    switch (u) {
        case BufferUsage::StaticDraw:
            return GL_STATIC_DRAW;
        case BufferUsage::DynamicDraw:
            return GL_DYNAMIC_DRAW;
        case BufferUsage::StreamDraw:
            return GL_STREAM_DRAW;
    }
    // Reached only for a value outside the enum.
    return GL_STATIC_DRAW;
}

GLenum glBinding(BufferTarget t) {
    return t == BufferTarget::Array ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING;
}

// Keeps a buffer binding as it was around an internal operation, so that making or filling an
// index buffer does not change the element buffer of the vertex array bound at the time.
class SavedBuffer {
public:
    // The element-array binding belongs to the bound vertex array, so restoring it at scope exit
    // puts back that array's element buffer.
    explicit SavedBuffer(BufferTarget t) : target_(t) { glGetIntegerv(glBinding(t), &previous_); }
    ~SavedBuffer() { glBindBuffer(glTarget(target_), static_cast<GLuint>(previous_)); }

private:
    BufferTarget target_;
    GLint previous_ = 0;
};

// Maps the enum to the GL mode; a value outside the enum draws triangles.
GLenum glPrimitive(Primitive p) {
    switch (p) {
        case Primitive::Points:
            return GL_POINTS;
        case Primitive::Lines:
            return GL_LINES;
        case Primitive::LineStrip:
            return GL_LINE_STRIP;
        case Primitive::Triangles:
            return GL_TRIANGLES;
        case Primitive::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case Primitive::TriangleFan:
            return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

}  // namespace

// With data null, glBufferData only allocates storage of the given size. saved is created before
// the new buffer is bound, so the destructor restores the earlier binding.
Buffer::Buffer(BufferTarget target, size_t bytes, const void* data, BufferUsage usage)
    : size_(bytes), target_(target), context_(detail::requireContext("GL buffer")) {
    BW_ASSERT_MAIN_THREAD();
    SavedBuffer saved(target_);
    glGenBuffers(1, &id_);
    glBindBuffer(glTarget(target_), id_);
    glBufferData(glTarget(target_), static_cast<GLsizeiptr>(bytes), data, glUsage(usage));
}

Buffer::~Buffer() {
    BW_ASSERT_MAIN_THREAD();
    // When the stored context is not current, the GL name is not deleted.
    if (id_ && detail::isCurrent(context_)) glDeleteBuffers(1, &id_);
}

void Buffer::bind() const {
    BW_ASSERT_MAIN_THREAD();
    glBindBuffer(glTarget(target_), id_);
}

void Buffer::upload(size_t offset, size_t bytes, const void* data) {
    BW_ASSERT_MAIN_THREAD();
    // Testing bytes against size_ - offset keeps offset + bytes from overflowing, and testing
    // offset first keeps the subtraction from wrapping. Example: size 100, offset 90, bytes 20
    // raises, since 20 > 10. An upload of 0 bytes at offset 100 passes.
    if (offset > size_ || bytes > size_ - offset)
        throw GlError("Buffer upload of " + std::to_string(bytes) + " bytes at " + std::to_string(offset) +
                      " leaves a buffer of " + std::to_string(size_));
    // An empty upload returns before any binding is touched.
    if (bytes == 0) return;
    SavedBuffer saved(target_);
    bind();
    glBufferSubData(glTarget(target_), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
}

VertexArray::VertexArray() : context_(detail::requireContext("Vertex array")) {
    BW_ASSERT_MAIN_THREAD();
    glGenVertexArrays(1, &id_);
}

VertexArray::~VertexArray() {
    BW_ASSERT_MAIN_THREAD();
    if (id_ && detail::isCurrent(context_)) glDeleteVertexArrays(1, &id_);
}

void VertexArray::bind() const {
    BW_ASSERT_MAIN_THREAD();
    glBindVertexArray(id_);
}
void VertexArray::unbind() {
    BW_ASSERT_MAIN_THREAD();
    glBindVertexArray(0);
}

// glVertexAttribPointer records the array buffer bound at that moment into the attribute, so
// buffer must be bound first. GL_ARRAY_BUFFER stays bound to it afterwards.
void VertexArray::attrib(const Buffer& buffer, unsigned location, int floats, int stride, size_t offset) {
    BW_ASSERT_MAIN_THREAD();
    bind();
    glBindBuffer(GL_ARRAY_BUFFER, buffer.id());
    attrib(location, floats, stride, offset);
}

void VertexArray::attrib(unsigned location, int floats, int stride, size_t offset) {
    BW_ASSERT_MAIN_THREAD();
    // The vertex array is bound first so the enable and pointer become part of this array's state.
    bind();
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, floats, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
}

void VertexArray::setIndices(const Buffer& indices) {
    BW_ASSERT_MAIN_THREAD();
    bind();
    // Binding GL_ELEMENT_ARRAY_BUFFER while this array is bound stores it in the array; both stay
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.id());
}

namespace {

// A function-local static, so there is one probe for the whole program, set and read on the main
// thread.
std::function<void()>& drawElementsProbe() {
    static std::function<void()> probe;
    return probe;
}

}  // namespace

void setDrawElementsProbe(std::function<void()> probe) {
    BW_ASSERT_MAIN_THREAD();
    drawElementsProbe() = std::move(probe);
}

void drawElements(Primitive primitive, int count, size_t offset) {
    BW_ASSERT_MAIN_THREAD();
    // The probe runs after all draw state is in place and just before the GL call.
    if (const auto& probe = drawElementsProbe()) probe();
    // With an element buffer bound, the pointer argument is a byte offset into it; 4 bytes per
    // unsigned index.
    glDrawElements(glPrimitive(primitive), count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(offset));
}

void drawArrays(Primitive primitive, int first, int count) {
    BW_ASSERT_MAIN_THREAD();
    glDrawArrays(glPrimitive(primitive), first, count);
}

}  // namespace kit::gl
