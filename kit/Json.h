#pragma once
// A JSON tree with the reading and writing rules the program's documents rely on.
//
// Reading
// - parse(): comments allowed, the root must be an object or an array, trailing text, syntax errors and
//   an empty text raise JsonParseError; nesting deeper than MAX_DEPTH raises JsonParseError too.
// - Member lookup ignores ASCII letter case (an exact match wins over others) and "." separates the
//   steps of a path: json["solution.colorHistory"]. A missing member or an index past the end raises
//   JsonChildNotFound.
// - Null reads like an empty array or object: size() 0, no children.
// - text() renders any value as text: booleans "1"/"0", integers in decimal, other numbers as an
//   ostream writes a double (six significant digits), strings unchanged, null/arrays/objects "".
//   as<T>() reads T from that text with an istringstream, so a wrong type never raises: "1.5" reads as
//   the integer 1, "abc" as 0 or false.
//
// Writing
// - Numbers always read back: infinity and NaN, which JSON cannot hold, are refused when a Json is made
//   from them (JsonValueError in debug builds; release builds log the fault and store the nearest
//   finite number, 0 for NaN), and magnitudes beyond 1.79769313486231e308 are written as that.
// - write(): indented, members in ascending byte order of their keys, arrays and objects without
//   members written as null, CR LF line ends. compact(): the same on one line (for log messages).
//
// A Json is a value: copies and children share the parsed tree cheaply, and a change made through one
// copy (add, push) never shows in another. Distinct Json objects may be used on different threads.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kit {

class Json {
public:
    static constexpr int MAX_DEPTH = 256;

    enum class Type { Null, Bool, Int, UInt, Real, String, Array, Object };

    static Json parse(std::string_view text);  // JsonParseError
    // Empty containers; they are written as null until they get members.
    static Json object();
    static Json array();

    Json();  // null
    Json(bool);
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Json(T v)
        : Json(std::is_signed_v<T> ? fromInt(static_cast<int64_t>(v)) : fromUInt(static_cast<uint64_t>(v))) {}
    Json(float);   // stored as the shortest decimal that reads back as the same float; JsonValueError
    Json(double);  // JsonValueError for infinity and NaN in debug builds (see Writing)
    Json(const char*);
    Json(std::string_view);
    Json(const std::string&);

    Type type() const;
    bool isNull() const { return type() == Type::Null; }
    bool isObject() const { return type() == Type::Object; }
    bool isArray() const { return type() == Type::Array; }
    bool isString() const { return type() == Type::String; }
    bool isBool() const { return type() == Type::Bool; }
    bool isNumber() const;

    bool has(std::string_view path) const;
    Json operator[](std::string_view path) const;  // JsonChildNotFound
    Json at(size_t index) const;                   // JsonChildNotFound
    // Members of an object, elements of an array; 0 for anything else.
    size_t size() const;
    bool empty() const { return size() == 0; }
    // The member names of an object in the tree's order (ascending bytes); empty for anything else.
    std::vector<std::string> keys() const;

    std::string text() const;
    template <class T>
    T as() const;

    // Sets (or replaces) a member; null becomes an object. Raises JsonChildNotFound on other types.
    Json& add(std::string_view key, Json value);
    // Appends an element; null becomes an array. Raises JsonChildNotFound on other types.
    Json& push(Json value);

    std::string write() const;
    std::string compact() const;

    bool operator==(const Json&) const;

    // Iterates the children of an object or an array (nothing for other values). key() gives the
    // member name (empty for arrays), index() the position.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Json;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Json;

        Iterator() = default;
        Json operator*() const;
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++index_;
            return old;
        }
        bool operator==(const Iterator& o) const { return index_ == o.index_; }
        std::string key() const;
        size_t index() const { return index_; }

    private:
        friend class Json;
        Iterator(std::shared_ptr<void> node, std::shared_ptr<const std::vector<std::string>> keys,
                 size_t index)
            : node_(std::move(node)), keys_(std::move(keys)), index_(index) {}
        std::shared_ptr<void> node_;  // the container; shared, so the iterator outlives a temporary Json
        std::shared_ptr<const std::vector<std::string>> keys_;  // object member names, in order
        size_t index_ = 0;
    };
    Iterator begin() const;
    Iterator end() const;

private:
    static Json fromInt(int64_t);
    static Json fromUInt(uint64_t);
    explicit Json(std::shared_ptr<void> node) : node_(std::move(node)) {}
    void* mutableNode();

    // Points at a ::Json::Value (jsoncpp) and owns the whole tree it belongs to; empty means null.
    // Kept opaque so that this header does not bring jsoncpp's namespace `Json` into every file.
    std::shared_ptr<void> node_;
};

template <class T>
T Json::as() const {
    if constexpr (std::is_same_v<T, std::string>) {
        return text();
    } else if constexpr (std::is_same_v<T, bool>) {
        std::istringstream in(text());
        bool v = false;
        in >> v;
        return !in.fail() && v;  // anything but a leading 0 or 1 reads as false
    } else if constexpr (std::is_integral_v<T> && sizeof(T) == 1) {
        // Streams read single characters into char types; read a number instead.
        std::istringstream in(text());
        int v = 0;
        in >> v;
        return in.fail() ? T{} : static_cast<T>(v);
    } else {
        std::istringstream in(text());
        T v{};
        in >> v;
        return in.fail() ? T{} : v;
    }
}

std::ostream& operator<<(std::ostream&, const Json&);  // compact()

}  // namespace kit
