#pragma once
// The kit's exceptions. Each failure kind is its own class so that logs can name it (see typeName).

#include <stdexcept>
#include <string>

namespace kit {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ImageError : public Error { public: using Error::Error; };         // decode, write, unknown format
class GlslError : public Error { public: using Error::Error; };          // shader compile or link failure
class GlError : public Error { public: using Error::Error; };            // other GL object failures
class FontError : public Error { public: using Error::Error; };          // font face or glyph failures
class JsonParseError : public Error { public: using Error::Error; };     // syntax error, empty text, bad root
class JsonChildNotFound : public Error { public: using Error::Error; };  // missing key or index out of range
class JsonValueError : public Error { public: using Error::Error; };     // a value no document can hold
class ResourceError : public Error { public: using Error::Error; };      // a resource that is not there
class FileError : public Error { public: using Error::Error; };          // reading or writing a file
class FileGivenUp : public FileError { public: using FileError::FileError; };  // a read the caller gave up
class AudioError : public Error { public: using Error::Error; };         // decode failure, unknown format
class NoAudioOutput : public AudioError { public: using AudioError::AudioError; };
class SerialError : public Error { public: using Error::Error; };        // port open or I/O failure
class WindowError : public Error { public: using Error::Error; };        // window or GL context creation

}  // namespace kit
