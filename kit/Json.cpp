#include "kit/Json.h"

#include <json/json.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>

#include "kit/Errors.h"
#include "kit/Log.h"

namespace kit {

namespace {

using Value = ::Json::Value;

const Value& nullValue() {
    static const Value null;
    return null;
}

const Value& valueOf(const std::shared_ptr<void>& node) {
    return node ? *static_cast<const Value*>(node.get()) : nullValue();
}

std::shared_ptr<void> makeRoot(Value v) {
    return std::make_shared<Value>(std::move(v));
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The member of `object` named `key`: an exact match first, else the first that differs only in case.
const Value* findMember(const Value& object, std::string_view key) {
    if (!object.isObject()) return nullptr;
    if (const Value* exact = object.find(key.data(), key.data() + key.size())) return exact;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const char* end = nullptr;
        const char* name = it.memberName(&end);
        if (equalsIgnoringCase(std::string_view(name, static_cast<size_t>(end - name)), key)) return &*it;
    }
    return nullptr;
}

// Follows a "."-separated path; nullptr when a step is missing.
const Value* findPath(const Value& root, std::string_view path) {
    const Value* node = &root;
    while (true) {
        size_t dot = path.find('.');
        node = findMember(*node, path.substr(0, dot));
        if (!node || dot == std::string_view::npos) return node;
        path.remove_prefix(dot + 1);
    }
}

// The largest magnitude whose fifteen-digit form (as written) still reads back: DBL_MAX itself
// would be written as 1.79769313486232e+308, which no reader takes.
constexpr double MAX_WRITABLE = 1.79769313486231e308;

double writable(double v) {
    if (std::isnan(v)) return 0;
    return std::clamp(v, -MAX_WRITABLE, MAX_WRITABLE);
}

// Infinity and NaN have no JSON form: a document holding one could never be read again. Such a value
// is a fault of whoever computed it, refused in debug builds; a release build logs it and stores the
// nearest number a document can hold, so that the file stays readable.
double documentNumber(double v) {
    if (std::isfinite(v)) return v;
    KIT_LOG_ERROR("A JSON document cannot hold the number " << v << "; storing " << writable(v));
#ifndef NDEBUG
    throw JsonValueError("A JSON document cannot hold the number " + std::to_string(v));
#else
    return writable(v);
#endif
}

// A copy in which every array or object without members is null, which is how documents store them,
// and every number can be read back.
Value withEmptiesAsNull(const Value& v) {
    if (v.type() == ::Json::realValue) return Value(writable(v.asDouble()));
    if (v.isArray()) {
        if (v.empty()) return Value();
        Value out(::Json::arrayValue);
        for (const Value& e : v) out.append(withEmptiesAsNull(e));
        return out;
    }
    if (v.isObject()) {
        if (v.empty()) return Value();
        Value out(::Json::objectValue);
        for (auto it = v.begin(); it != v.end(); ++it) out[it.name()] = withEmptiesAsNull(*it);
        return out;
    }
    return v;
}

std::string writeWith(const Value& v, const char* indentation) {
    ::Json::StreamWriterBuilder builder;
    builder["indentation"] = indentation;
    builder["commentStyle"] = "None";
    builder["emitUTF8"] = true;
    builder["enableYAMLCompatibility"] = false;
    builder["dropNullPlaceholders"] = false;
    // Fifteen significant digits: every decimal of up to fifteen digits (what people type, what the
    // float constructor stores) is written back exactly as it was, without binary noise.
    builder["precision"] = 15;
    return ::Json::writeString(builder, withEmptiesAsNull(v));
}

std::string childError(std::string_view what, const Value& v) {
    std::string text(what);
    text += " in ";
    text += writeWith(v, "");
    if (text.size() > 300) text.replace(297, std::string::npos, "...");
    return text;
}

}  // namespace

Json Json::parse(std::string_view text) {
    ::Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = true;
    builder["allowTrailingCommas"] = false;
    builder["strictRoot"] = true;
    builder["allowDroppedNullPlaceholders"] = false;
    builder["allowNumericKeys"] = false;
    builder["allowSingleQuotes"] = false;
    builder["failIfExtra"] = true;
    builder["rejectDupKeys"] = false;
    builder["allowSpecialFloats"] = false;
    builder["skipBom"] = true;
    builder["stackLimit"] = MAX_DEPTH;

    // Blank text (or only comments) is no document.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) throw JsonParseError("empty JSON text");

    std::unique_ptr<::Json::CharReader> reader(builder.newCharReader());
    Value root;
    std::string errors;
    bool ok = false;
    try {
        ok = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception& e) {  // jsoncpp throws when the nesting limit is passed
        throw JsonParseError(std::string("JSON parse error: ") + e.what());
    }
    if (!ok) throw JsonParseError("JSON parse error: " + errors);
    if (!root.isObject() && !root.isArray()) throw JsonParseError("JSON root is not an object or an array");
    return Json(makeRoot(std::move(root)));
}

Json Json::object() {
    return Json(makeRoot(Value(::Json::objectValue)));
}
Json Json::array() {
    return Json(makeRoot(Value(::Json::arrayValue)));
}

Json::Json() = default;
Json::Json(bool v) : node_(makeRoot(Value(v))) {}
Json::Json(double v) : node_(makeRoot(Value(documentNumber(v)))) {}
Json::Json(const char* v) : node_(makeRoot(Value(v ? v : ""))) {}
Json::Json(std::string_view v) : node_(makeRoot(Value(v.data(), v.data() + v.size()))) {}
Json::Json(const std::string& v) : node_(makeRoot(Value(v))) {}

Json::Json(float v) {
    if (!std::isfinite(v)) {
        node_ = makeRoot(Value(documentNumber(v)));
        return;
    }
    // The float's shortest round-trip decimal, so 0.1f is written as 0.1 and not 0.100000001490116.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    double d = static_cast<double>(v);
    if (ec == std::errc()) {
        *end = '\0';
        d = std::strtod(buffer, nullptr);
    }
    node_ = makeRoot(Value(d));
}

Json Json::fromInt(int64_t v) {
    return Json(makeRoot(Value(static_cast<::Json::Int64>(v))));
}
Json Json::fromUInt(uint64_t v) {
    return Json(makeRoot(Value(static_cast<::Json::UInt64>(v))));
}

Json::Type Json::type() const {
    switch (valueOf(node_).type()) {
        case ::Json::nullValue:
            return Type::Null;
        case ::Json::intValue:
            return Type::Int;
        case ::Json::uintValue:
            return Type::UInt;
        case ::Json::realValue:
            return Type::Real;
        case ::Json::stringValue:
            return Type::String;
        case ::Json::booleanValue:
            return Type::Bool;
        case ::Json::arrayValue:
            return Type::Array;
        case ::Json::objectValue:
            return Type::Object;
    }
    return Type::Null;
}

bool Json::isNumber() const {
    Type t = type();
    return t == Type::Int || t == Type::UInt || t == Type::Real;
}

bool Json::has(std::string_view path) const {
    return findPath(valueOf(node_), path) != nullptr;
}

Json Json::operator[](std::string_view path) const {
    const Value* child = findPath(valueOf(node_), path);
    if (!child) throw JsonChildNotFound(childError("no child \"" + std::string(path) + "\"", valueOf(node_)));
    // Shares ownership of the whole tree while pointing at the child.
    return Json(std::shared_ptr<void>(node_, const_cast<Value*>(child)));
}

Json Json::at(size_t index) const {
    const Value& v = valueOf(node_);
    if (!v.isArray() || index >= v.size())
        throw JsonChildNotFound(childError("no element " + std::to_string(index), v));
    const Value& child = v[static_cast<::Json::ArrayIndex>(index)];
    return Json(std::shared_ptr<void>(node_, const_cast<Value*>(&child)));
}

size_t Json::size() const {
    const Value& v = valueOf(node_);
    return (v.isArray() || v.isObject()) ? v.size() : 0;
}

std::vector<std::string> Json::keys() const {
    const Value& v = valueOf(node_);
    std::vector<std::string> names;
    if (!v.isObject()) return names;
    names.reserve(v.size());
    for (auto it = v.begin(); it != v.end(); ++it) names.push_back(it.name());
    return names;
}

std::string Json::text() const {
    const Value& v = valueOf(node_);
    switch (v.type()) {
        case ::Json::booleanValue:
            return v.asBool() ? "1" : "0";
        case ::Json::intValue:
            return std::to_string(v.asLargestInt());
        case ::Json::uintValue:
            return std::to_string(v.asLargestUInt());
        case ::Json::realValue: {
            std::ostringstream out;  // default stream format: six significant digits
            out.imbue(std::locale::classic());
            out << v.asDouble();
            return out.str();
        }
        case ::Json::stringValue:
            return v.asString();
        default:
            return {};
    }
}

void* Json::mutableNode() {
    // Copy on write: a tree that another Json (a copy, a parent or a child) can see is cloned first.
    if (!node_ || node_.use_count() > 1) node_ = makeRoot(Value(valueOf(node_)));
    return node_.get();
}

Json& Json::add(std::string_view key, Json value) {
    Value& v = *static_cast<Value*>(mutableNode());
    if (v.isNull()) v = Value(::Json::objectValue);
    if (!v.isObject())
        throw JsonChildNotFound("cannot add member \"" + std::string(key) + "\" to a non-object");
    v[std::string(key)] = valueOf(value.node_);
    return *this;
}

Json& Json::push(Json value) {
    Value& v = *static_cast<Value*>(mutableNode());
    if (v.isNull()) v = Value(::Json::arrayValue);
    if (!v.isArray()) throw JsonChildNotFound("cannot append to a non-array");
    v.append(valueOf(value.node_));
    return *this;
}

std::string Json::write() const {
    std::string text = writeWith(valueOf(node_), "   ");
    // Line breaks only occur between tokens (strings escape theirs), so this converts every line end.
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string Json::compact() const {
    return writeWith(valueOf(node_), "");
}

bool Json::operator==(const Json& other) const {
    return valueOf(node_) == valueOf(other.node_);
}

Json Json::Iterator::operator*() const {
    const Value& v = valueOf(node_);
    const Value* child = nullptr;
    if (v.isArray()) {
        child = &v[static_cast<::Json::ArrayIndex>(index_)];
    } else if (keys_ && index_ < keys_->size()) {
        const std::string& name = (*keys_)[index_];
        child = v.find(name.data(), name.data() + name.size());
    }
    if (!child) throw JsonChildNotFound("iterator past the end");
    return Json(std::shared_ptr<void>(node_, const_cast<Value*>(child)));
}

std::string Json::Iterator::key() const {
    return (keys_ && index_ < keys_->size()) ? (*keys_)[index_] : std::string();
}

Json::Iterator Json::begin() const {
    const Value& v = valueOf(node_);
    std::shared_ptr<const std::vector<std::string>> names;
    if (v.isObject()) names = std::make_shared<const std::vector<std::string>>(keys());
    return Iterator(node_, std::move(names), 0);
}

Json::Iterator Json::end() const {
    return Iterator(node_, nullptr, size());
}

std::ostream& operator<<(std::ostream& out, const Json& json) {
    return out << json.compact();
}

}  // namespace kit
