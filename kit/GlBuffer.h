#pragma once
// Vertex and index buffers and vertex arrays. Main thread only, with the GL context current.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include "kit/ThreadCheck.h"

namespace kit::gl {

enum class BufferTarget { Array, ElementArray };
enum class BufferUsage { StaticDraw, DynamicDraw, StreamDraw };
enum class Primitive { Points, Lines, LineStrip, Triangles, TriangleStrip, TriangleFan };

class Buffer {
public:
    // A buffer of `bytes` bytes, filled from data when it is not null. The buffer bindings stay as
    // they were.
    Buffer(BufferTarget target, size_t bytes, const void* data, BufferUsage usage);
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    unsigned id() const { return BW_ON_MAIN_THREAD(id_); }
    size_t size() const { return BW_ON_MAIN_THREAD(size_); }
    BufferTarget target() const { return BW_ON_MAIN_THREAD(target_); }

    // Binds the buffer to its target. An element-array buffer binds into the bound vertex array.
    void bind() const;
    // Replaces bytes [offset, offset + bytes). Raises GlError when the range leaves the buffer.
    // The buffer bindings stay as they were.
    void upload(size_t offset, size_t bytes, const void* data);

private:
    unsigned id_ = 0;
    size_t size_ = 0;
    BufferTarget target_;
    unsigned long long context_ = 0;
};

using BufferRef = std::shared_ptr<Buffer>;

class VertexArray {
public:
    VertexArray();
    ~VertexArray();
    VertexArray(const VertexArray&) = delete;
    VertexArray& operator=(const VertexArray&) = delete;

    unsigned id() const { return BW_ON_MAIN_THREAD(id_); }
    void bind() const;
    static void unbind();

    // Binds the vertex array and the buffer and makes attribute `location` read `floats` floats
    // (not normalised) per vertex at `offset` bytes with `stride` bytes between vertices.
    void attrib(const Buffer& buffer, unsigned location, int floats, int stride, size_t offset);
    // The same with the array buffer bound at the moment.
    void attrib(unsigned location, int floats, int stride, size_t offset);
    // Binds the vertex array and makes `indices` its element buffer.
    void setIndices(const Buffer& indices);

private:
    unsigned id_ = 0;
    unsigned long long context_ = 0;
};

// Draws `count` indices of type unsigned 32-bit from `offset` bytes into the element buffer of
// the bound vertex array, with the bound program.
void drawElements(Primitive primitive, int count, size_t offset = 0);
// Called just before each drawElements reaches GL, with the GL state of the draw in place (tests
// probe what the driver sees through it); an empty function removes it.
void setDrawElementsProbe(std::function<void()> probe);
// Draws `count` vertices from `first` of the bound vertex array.
void drawArrays(Primitive primitive, int first, int count);

}  // namespace kit::gl
