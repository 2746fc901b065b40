#pragma once
// Readable type names for log messages ("kit::FileError" rather than the mangled "N3kit9FileErrorE").
// Any thread.

#include <exception>
#include <string>

namespace kit {

// The dynamic type of the exception, demangled.
std::string typeName(const std::exception&);
// A compiler type name (std::type_info::name()) demangled; the input unchanged when it cannot be.
std::string demangle(const char* mangled);

}  // namespace kit
