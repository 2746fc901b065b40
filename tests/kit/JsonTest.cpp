#include "kit/Json.h"

#include <gtest/gtest.h>

#include <limits>

#include <string>

#include "kit/Errors.h"

using kit::Json;

TEST(Json, ParseAcceptsCommentsAndContainerRoots) {
    Json j = Json::parse("// settings\n{ /* inline */ \"a\": 1 } // trailing comment\n");
    EXPECT_EQ(j["a"].as<int>(), 1);
    EXPECT_EQ(Json::parse("[1, 2, 3]").size(), 3u);
    EXPECT_EQ(Json::parse("\xEF\xBB\xBF{\"a\":2}")["a"].as<int>(), 2);  // byte order mark
}

TEST(Json, ParseRejectsWhatIsNoDocument) {
    const char* cases[] = {
        "",              // empty text
        " \r\n\t",       // blank text
        "5",             // scalar root
        "\"text\"",      // scalar root
        "null",          // scalar root
        "{",             // unterminated
        "{\"a\": 1,}",   // trailing comma
        "{\"a\": 1} x",  // text after the document
        "{'a': 1}",      // single quotes
        "{\"a\": NaN}",  // no special floats
    };
    for (const char* text : cases) EXPECT_THROW(Json::parse(text), kit::JsonParseError) << '"' << text << '"';
}

TEST(Json, DeepNestingIsAnErrorNotACrash) {
    std::string deep(Json::MAX_DEPTH + 10, '[');
    EXPECT_THROW(Json::parse(deep), kit::JsonParseError);
    std::string hostile(200000, '[');
    EXPECT_THROW(Json::parse(hostile), kit::JsonParseError);

    std::string ok = std::string(Json::MAX_DEPTH - 2, '[') + std::string(Json::MAX_DEPTH - 2, ']');
    EXPECT_NO_THROW(Json::parse(ok));
}

TEST(Json, LookupIgnoresCaseAndFollowsDottedPaths) {
    Json j =
        Json::parse(R"({"debugExport": true, "Solution": {"colorHistory": [1, 2]}, "key": 1, "KEY": 2})");
    EXPECT_TRUE(j.has("DEBUGEXPORT"));
    EXPECT_EQ(j["debugexport"].as<bool>(), true);
    EXPECT_EQ(j["solution.COLORhistory"].size(), 2u);
    EXPECT_EQ(j["Solution"]["colorHistory"].at(1).as<int>(), 2);
    EXPECT_EQ(j["KEY"].as<int>(), 2);  // an exact match wins over one that differs in case
    EXPECT_EQ(j["key"].as<int>(), 1);

    EXPECT_FALSE(j.has("missing"));
    EXPECT_FALSE(j.has("solution.missing"));
    EXPECT_FALSE(j.has("debugExport.deeper"));  // a scalar has no members
    EXPECT_THROW(j["missing"], kit::JsonChildNotFound);
    EXPECT_THROW(j["solution.missing"], kit::JsonChildNotFound);
    EXPECT_THROW(j["solution.colorHistory"].at(2), kit::JsonChildNotFound);
    EXPECT_THROW(j.at(0), kit::JsonChildNotFound);  // an object is not an array
}

TEST(Json, NullReadsLikeAnEmptyContainer) {
    Json j = Json::parse(R"({"tracks": null, "markers": []})");
    for (const char* key : {"tracks", "markers"}) {
        Json c = j[key];
        EXPECT_EQ(c.size(), 0u) << key;
        EXPECT_TRUE(c.begin() == c.end()) << key;
        EXPECT_THROW(c.at(0), kit::JsonChildNotFound) << key;
        EXPECT_FALSE(c.has("x")) << key;
    }
}

TEST(Json, ValuesReadAsText) {
    Json j = Json::parse(R"({"t": true, "f": false, "i": 42, "n": -7, "r": 1.5, "big": 1234567.0,
        "whole": 5.0, "s": "a b", "num": "12abc", "z": null, "arr": [1], "obj": {"a": 1}})");
    struct Case {
        const char* key;
        std::string text;
        int asInt;
        bool asBool;
    };
    const Case cases[] = {
        {"t", "1", 1, true},
        {"f", "0", 0, false},
        {"i", "42", 42, false},  // a number other than 0 and 1 is no boolean
        {"n", "-7", -7, false},
        {"r", "1.5", 1, true},  // the integer stops at the dot; the boolean reads the leading 1
        {"big", "1.23457e+06", 1, true},
        {"whole", "5", 5, false},
        {"s", "a b", 0, false},  // whole text, no split at the blank
        {"num", "12abc", 12, false},
        {"z", "", 0, false},
        {"arr", "", 0, false},
        {"obj", "", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(j[c.key].text(), c.text) << c.key;
        EXPECT_EQ(j[c.key].as<std::string>(), c.text) << c.key;
        EXPECT_EQ(j[c.key].as<int>(), c.asInt) << c.key;
        EXPECT_EQ(j[c.key].as<bool>(), c.asBool) << c.key;
    }
    EXPECT_DOUBLE_EQ(j["r"].as<double>(), 1.5);
    EXPECT_FLOAT_EQ(Json("2.25").as<float>(), 2.25f);
    EXPECT_EQ(Json("200").as<uint8_t>(), 200);  // a number, not the character '2'
    EXPECT_EQ(Json(int64_t{1} << 40).as<int64_t>(), int64_t{1} << 40);
}

TEST(Json, WritesSortedKeysNullEmptiesAndCrLf) {
    Json element = Json::object();
    element.add("zeta", 1).add("Alpha", "x").add("alpha", true).add("elements", Json::array());
    Json tracks = Json::array();
    tracks.push(element).push(Json::object());
    Json doc = Json::object();
    doc.add("tracks", tracks).add("music", Json::object()).add("formatVersion", 4).add("appVersion", "3.5");

    const std::string expected =
        "{\r\n"
        "   \"appVersion\" : \"3.5\",\r\n"
        "   \"formatVersion\" : 4,\r\n"
        "   \"music\" : null,\r\n"
        "   \"tracks\" : \r\n"
        "   [\r\n"
        "      {\r\n"
        "         \"Alpha\" : \"x\",\r\n"
        "         \"alpha\" : true,\r\n"
        "         \"elements\" : null,\r\n"
        "         \"zeta\" : 1\r\n"
        "      },\r\n"
        "      null\r\n"
        "   ]\r\n"
        "}";
    EXPECT_EQ(doc.write(), expected);
    EXPECT_EQ(Json::object().write(), "null");
    EXPECT_EQ(doc.compact(),
              R"({"appVersion":"3.5","formatVersion":4,"music":null,"tracks":[{"Alpha":"x","alpha":true,)"
              R"("elements":null,"zeta":1},null]})");
}

TEST(Json, WrittenTextReadsBackTheSameValues) {
    Json doc = Json::object();
    doc.add("text", "line 1\nline 2 \"quoted\" \xC3\xA9")  // line breaks inside strings stay escaped
        .add("pi", 3.14159265358979)
        .add("f", 0.1f)
        .add("neg", -12)
        .add("big", uint64_t{18446744073709551615u});
    std::string text = doc.write();
    EXPECT_EQ(text.find("\\n"), text.find("line 2") - 2);
    EXPECT_NE(text.find("\xC3\xA9"), std::string::npos);  // UTF-8 written as it is
    EXPECT_NE(text.find("0.1,"), std::string::npos);      // the float's short decimal, not 0.100000001…
    for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
        ASSERT_EQ(text[i - 1], '\r');

    Json back = Json::parse(text);
    EXPECT_EQ(back, doc);
    EXPECT_EQ(back["big"].text(), "18446744073709551615");
}

// No value may make a written document unreadable: a number at the edge of the double range is
// written as one that reads back, and infinity or NaN is refused where it enters the tree (debug
// builds; release builds log it and store the nearest finite number).
TEST(Json, EveryWrittenNumberReadsBack) {
    const double max = std::numeric_limits<double>::max();
    Json doc = Json::object();
    doc.add("max", max)
        .add("lowest", -max)
        .add("tiny", 5e-324)
        .add("float", std::numeric_limits<float>::max());
    const std::string text = doc.write();
    EXPECT_NE(text.find("\"max\" : 1.79769313486231e+308"), std::string::npos) << text;
    EXPECT_NE(text.find("\"lowest\" : -1.79769313486231e+308"), std::string::npos) << text;
    const Json back = Json::parse(text);
    EXPECT_EQ(Json::parse(back.write()).write(), back.write());

    for (const double bad :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
#ifndef NDEBUG
        EXPECT_THROW(Json{bad}, kit::JsonValueError) << bad;
        EXPECT_THROW(Json{static_cast<float>(bad)}, kit::JsonValueError) << bad;
#else
        EXPECT_NO_THROW(Json::parse(Json::array().push(bad).push(static_cast<float>(bad)).write())) << bad;
#endif
    }
}

TEST(Json, CopiesAndChildrenAreIndependentValues) {
    Json original = Json::parse(R"({"a": {"b": 1}})");
    Json copy = original;
    copy.add("c", 2);
    Json child = original["a"];
    child.add("d", 3);
    EXPECT_FALSE(original.has("c"));
    EXPECT_FALSE(original.has("a.d"));
    EXPECT_TRUE(copy.has("c"));
    EXPECT_TRUE(child.has("d"));

    // A child keeps its tree alive after the parent is gone.
    Json kept = Json::parse(R"({"x": {"y": "z"}})")["x"]["y"];
    EXPECT_EQ(kept.text(), "z");

    Json self = Json::array();
    self.push(1);
    self.push(self);  // appending a value to itself appends a copy
    EXPECT_EQ(self.compact(), "[1,[1]]");

    Json scalar(5);
    EXPECT_THROW(scalar.add("k", 1), kit::JsonChildNotFound);
    EXPECT_THROW(scalar.push(1), kit::JsonChildNotFound);
    Json null;
    null.add("k", 1);
    EXPECT_TRUE(null.isObject());
}

TEST(Json, IteratesChildrenWithKeys) {
    Json obj = Json::parse(R"({"b": 2, "a": 1})");
    std::string seen;
    for (auto it = obj.begin(); it != obj.end(); ++it) seen += it.key() + "=" + (*it).text() + ";";
    EXPECT_EQ(seen, "a=1;b=2;");
    EXPECT_EQ(obj.keys(), (std::vector<std::string>{"a", "b"}));

    int sum = 0;
    for (const Json& e : Json::parse("[1, 2, 3]")) sum += e.as<int>();
    EXPECT_EQ(sum, 6);
}
