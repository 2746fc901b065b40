// Reads every #include and every class name written without its header (a forward declaration, a
// friend, an elaborated type in a declaration) of src/ and kit/ against the table of layers the build
// links by, so that a use pointing up the layers fails here even where it would still link (a
// header-only use, or a type named through a pointer without its header).

#include "LayerTable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Table = std::map<std::string, std::set<std::string>>;

Table parseTable(const std::string& text) {
    Table table;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream uses(line.substr(colon + 1));
        std::set<std::string>& allowed = table[line.substr(0, colon)];
        for (std::string used; uses >> used;) allowed.insert(used);
    }
    return table;
}

// The target of an include line ("folder/File.h" or <SDL.h>), with its bracket; "" for other lines.
std::string includeTarget(const std::string& line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return {};
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) return {};
    const std::size_t end = line.find(line[at] == '"' ? '"' : '>', at + 1);
    return end == std::string::npos ? std::string() : line.substr(at, end - at);
}

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The lines of a source with comments and the insides of string and character literals blanked, so
// that a class named in a comment ("the class Track owns ...") is not taken for a use. Line numbers
// stay those of the file.
std::vector<std::string> codeLines(std::istream& in) {
    std::vector<std::string> lines;
    bool inComment = false;
    for (std::string line; std::getline(in, line);) {
        char quote = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            const char next = i + 1 < line.size() ? line[i + 1] : '\0';
            if (inComment) {
                if (c == '*' && next == '/') {
                    inComment = false;
                    line[i + 1] = ' ';
                }
                line[i] = ' ';
            } else if (quote) {
                if (c == '\\') {
                    line[i] = ' ';
                    if (i + 1 < line.size()) line[++i] = ' ';
                } else if (c == quote) {
                    quote = 0;
                } else {
                    line[i] = ' ';
                }
            } else if (c == '/' && next == '/') {
                line.erase(i);
            } else if (c == '/' && next == '*') {
                inComment = true;
                line[i] = ' ';
            } else if (c == '"' || (c == '\'' && (i == 0 || !isWordChar(line[i - 1])))) {
                quote = c;  // a quote after a digit is a digit separator (1'000)
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// What follows position `at` of a line, white space skipped.
std::string_view restOf(const std::string& line, std::size_t at) {
    const std::size_t next = line.find_first_not_of(" \t\r", at);
    return next == std::string::npos ? std::string_view() : std::string_view(line).substr(next);
}

// The last character before position `at` of a line that is not white space, or '\0'.
char before(const std::string& line, std::size_t at) {
    const std::size_t last = at == 0 ? std::string::npos : line.find_last_not_of(" \t", at - 1);
    return last == std::string::npos ? '\0' : line[last];
}

enum class KeyUse { Definition, TemplateParameter, Name };

struct ClassKey {
    std::string name;
    KeyUse use;
};

// Each "class X" or "struct X" of a code line and what it does: the head of a definition ("class X {",
// "struct X : Base", "class X final", or a head whose rest is on the next line), a template's
// parameter ("template <class T, class U = int>"), or a name of a class used without its definition
// (a forward or friend declaration, an elaborated type as in "void f(class X*)"). "enum class X" is
// left out. The parse is by hand: std::regex over the whole tree is far too slow in the test build.
std::vector<ClassKey> classKeys(const std::string& line) {
    std::vector<ClassKey> keys;
    for (const char* keyword : {"class", "struct"}) {
        const std::size_t length = std::char_traits<char>::length(keyword);
        for (std::size_t at = line.find(keyword); at != std::string::npos; at = line.find(keyword, at + 1)) {
            if ((at > 0 && isWordChar(line[at - 1])) || at + length >= line.size() ||
                !std::isspace(static_cast<unsigned char>(line[at + length])))
                continue;
            const std::size_t last = at == 0 ? std::string::npos : line.find_last_not_of(" \t", at - 1);
            if (last != std::string::npos && last >= 3 && line.compare(last - 3, 4, "enum") == 0) continue;
            const std::size_t name = line.find_first_not_of(" \t", at + length);
            std::size_t end = name;
            while (end < line.size() && isWordChar(line[end])) ++end;
            if (name == std::string::npos || end == name) continue;
            std::string_view rest = restOf(line, end);
            if (rest.starts_with("final") && (rest.size() == 5 || !isWordChar(rest[5])))
                rest = restOf(line, line.size() - rest.size() + 5);
            KeyUse use = KeyUse::Name;
            const char opener = before(line, at);
            if (rest.empty() || rest[0] == '{' || (rest[0] == ':' && !rest.starts_with("::")))
                use = KeyUse::Definition;
            else if ((opener == '<' || opener == ',') && (rest[0] == '>' || rest[0] == ',' || rest[0] == '='))
                use = KeyUse::TemplateParameter;
            keys.push_back({line.substr(name, end - name), use});
        }
    }
    return keys;
}

// The folder a file of the tree belongs to: "kit", a folder of src/, or "" for src/main.cpp.
struct SourceFile {
    fs::path path;
    std::string where;   // "src/model/Track.h", as faults name it
    std::string folder;  // "model", "kit", or "" at the top of src/
    std::vector<std::string> lines;
};

// Where a path of the tree belongs: "kit", a folder of src/, "" at the top of src/; nothing when it
// lies outside both.
std::optional<std::string> folderOf(const fs::path& root, const fs::path& path) {
    const fs::path relative = path.lexically_normal().lexically_relative(root.lexically_normal());
    std::vector<std::string> parts;
    for (const auto& part : relative) parts.push_back(part.string());
    if (parts.empty()) return std::nullopt;
    if (parts[0] == "kit") return std::string("kit");
    if (parts[0] != "src" || parts.size() < 2) return std::nullopt;
    return parts.size() == 2 ? std::string() : parts[1];
}

// Every file the build compiles or includes from src/ and kit/.
std::vector<SourceFile> listSources(const fs::path& root) {
    static const std::set<std::string> sourceForms = {".h", ".hpp", ".inl", ".c", ".cpp"};
    std::vector<SourceFile> files;
    for (const char* top : {"src", "kit"}) {
        const fs::path base = root / top;
        if (!fs::exists(base)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(base)) {
            if (!entry.is_regular_file() || !sourceForms.count(entry.path().extension().string())) continue;
            std::ifstream in(entry.path());
            files.push_back({entry.path(), entry.path().lexically_relative(root).generic_string(),
                             *folderOf(root, entry.path()), codeLines(in)});
        }
    }
    return files;
}

// The folder an include reaches, looked up as the compiler does: a quoted name beside the including
// file first, then on the include path, which holds the root and src/ ("kit/Gl.h", "src/ui/Draw.h",
// "ui/Draw.h"). A name found nowhere is placed by its spelling. Nothing for a file outside src/ and kit/
// (a system or library header).
std::optional<std::string> includedFolder(const fs::path& root, const fs::path& from,
                                          const std::string& target) {
    const bool quoted = target[0] == '"';
    const fs::path name = target.substr(1);
    std::vector<fs::path> candidates;
    if (quoted) candidates.push_back(from.parent_path() / name);
    candidates.push_back(root / name);
    candidates.push_back(root / "src" / name);
    for (const auto& candidate : candidates)
        if (fs::exists(candidate)) return folderOf(root, candidate);
    const std::string first = name.begin() == name.end() ? std::string() : name.begin()->string();
    if (quoted && (first == "." || first == ".." || std::distance(name.begin(), name.end()) == 1))
        return folderOf(root, from.parent_path() / name);
    if (first == "kit" || first == "src") return folderOf(root, root / name);
    if (std::distance(name.begin(), name.end()) == 1) return std::nullopt;
    return folderOf(root, root / "src" / name);
}

// Which folders define each class or struct of ours, read from the definitions' heads
// ("class X {", "struct X : Base", "class X final"), so a name used without its header can be placed.
std::map<std::string, std::set<std::string>> findDefinitions(const std::vector<SourceFile>& files) {
    std::map<std::string, std::set<std::string>> definitions;
    for (const auto& file : files) {
        for (const auto& line : file.lines) {
            const std::string_view start = restOf(line, 0);
            if (!(start.starts_with("class") || start.starts_with("struct") || start.starts_with("template")))
                continue;
            for (const auto& key : classKeys(line))
                if (key.use == KeyUse::Definition) definitions[key.name].insert(file.folder);
        }
    }
    return definitions;
}

// Whether `folder` may use `used`: itself, kit (except from kit, which uses nothing of ours), and
// what the table lists for it. The top of src/ (main.cpp) may use everything.
bool mayUse(const Table& table, const std::string& folder, const std::string& used) {
    if (folder.empty() || used == folder) return true;
    if (folder == "kit") return false;
    if (used == "kit") return true;
    const auto allowed = table.find(folder);
    return allowed != table.end() && allowed->second.count(used) > 0;
}

// One line per use the table does not allow: "path:line: what". Folders of src/ not in the table
// are refused too, so a new folder has to be placed in the layers before it is used.
std::vector<std::string> findWrongUses(const fs::path& root, const Table& table) {
    std::vector<std::string> faults;
    const std::vector<SourceFile> files = listSources(root);
    const auto definitions = findDefinitions(files);
    for (const auto& file : files) {
        if (!file.folder.empty() && file.folder != "kit" && !table.count(file.folder)) {
            faults.push_back(file.where + ": folder \"" + file.folder + "\" is not in the table of layers");
            continue;
        }
        const std::string who = file.folder == "kit" ? "kit" : file.folder;
        std::ifstream raw(file.path);
        std::string text;
        for (std::size_t number = 1; number <= file.lines.size(); ++number) {
            std::getline(raw, text);
            const std::string& line = file.lines[number - 1];
            const std::string at = file.where + ":" + std::to_string(number) + ": ";
            if (!includeTarget(line).empty()) {
                const std::string target = includeTarget(text);
                if (target.size() < 2) continue;
                for (const char* platform : {"SDL", "GL/", "epoxy/"}) {
                    if (who != "kit" && target.compare(1, std::strlen(platform), platform) == 0)
                        faults.push_back(at + "includes <" + platform +
                                         "...>; the program reaches it only through kit");
                }
                const auto used = includedFolder(root, file.path, target);
                if (used && !used->empty() && (*used == "kit" || table.count(*used)) &&
                    !mayUse(table, file.folder, *used))
                    faults.push_back(at + who + " may not use " + *used + " (" + text + ")");
                continue;
            }
            for (const auto& key : classKeys(line)) {
                if (key.use != KeyUse::Name) continue;
                const auto defined = definitions.find(key.name);
                if (defined == definitions.end() || defined->second.count(file.folder)) continue;
                bool reachable = false;
                for (const auto& owner : defined->second)
                    reachable = reachable || mayUse(table, file.folder, owner);
                if (!reachable)
                    faults.push_back(at + who + " may not name " + key.name + ", defined in " +
                                     *defined->second.begin() + " (" + text + ")");
            }
        }
    }
    return faults;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

TEST(Layering, EveryIncludeAndDeclarationOfTheProgramPointsDownTheLayers) {
    const Table table = parseTable(BW_LAYER_TABLE);
    ASSERT_TRUE(table.count("app") && table.count("core")) << "the table did not reach the test";
    const auto faults = findWrongUses(BW_SOURCE_ROOT, table);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(Layering, AWrongWayUseIsNamedWithItsFileAndLine) {
    const fs::path root = fs::temp_directory_path() / ("bw-layers-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* folder : {"src/model", "src/ui", "src/core", "src/stray", "kit"})
        fs::create_directories(root / folder);
    std::ofstream(root / "src/model/Track.cpp") << "#include \"model/Track.h\"\n"
                                                   "#include \"core/Globals.h\"\n"
                                                   "  #  include \"ui/Draw.h\"\n"
                                                   "#include <SDL2/SDL.h>\n"
                                                   "#include <ui/Draw.h>\n"
                                                   "#include <vector>\n"
                                                   "#include \"../ui/Draw.h\"\n"
                                                   "#include \"src/ui/Draw.h\"\n"
                                                   "#include \"../core/Globals.h\"\n"
                                                   "#include \"Track.h\"\n";
    std::ofstream(root / "src/model/Track.h") << "#pragma once\n"
                                                 "class Globals;\n"
                                                 "namespace bw { class Draw; }\n"
                                                 "enum class Draw;\n"
                                                 "struct stat;\n"
                                                 "class Track : public Base {\n"
                                                 "    friend class Draw;\n"
                                                 "};\n"
                                                 "void paint(const class Draw* d, struct Globals& g);\n"
                                                 "// A class Draw in a comment, and \"class Draw\" in text.\n"
                                                 "/* class Draw\n"
                                                 "   class Draw */\n"
                                                 "template <class Draw, class T = int> class Box {};\n";
    std::ofstream(root / "src/model/Parts.hpp") << "class Draw;\n";
    std::ofstream(root / "src/model/Parts.inl") << "#include \"ui/Draw.h\"\n";
    std::ofstream(root / "src/model/Parts.c") << "#include \"src/ui/Draw.h\"\n";
    std::ofstream(root / "src/ui/Draw.h") << "#pragma once\n#include \"kit/Gl.h\"\n"
                                             "template <typename T>\nclass Draw final {\n};\n";
    std::ofstream(root / "src/core/Globals.h") << "#pragma once\nstruct Globals {\n};\nclass Track;\n";
    std::ofstream(root / "src/stray/X.h") << "#pragma once\n";
    std::ofstream(root / "src/main.cpp") << "#include \"app/App.h\"\n";
    std::ofstream(root / "kit/Gl.h") << "#pragma once\n#include <SDL.h>\n#include \"Window.h\"\n"
                                        "#include <core/Globals.h>\n#include \"../src/core/Globals.h\"\n";

    const auto faults =
        findWrongUses(root, parseTable("core: utils\nmodel: core utils\nui: core utils\napp: ui\n"));
    fs::remove_all(root);

    const std::string text = joined(faults);
    const std::vector<std::string> expected = {
        "src/model/Track.cpp:3: model may not use ui",
        "src/model/Track.cpp:4: includes <SDL",
        "src/model/Track.cpp:5: model may not use ui",
        "src/model/Track.cpp:7: model may not use ui",
        "src/model/Track.cpp:8: model may not use ui",
        "src/model/Track.h:3: model may not name Draw, defined in ui",
        "src/model/Track.h:7: model may not name Draw, defined in ui",
        "src/model/Track.h:9: model may not name Draw, defined in ui",
        "src/model/Parts.hpp:1: model may not name Draw, defined in ui",
        "src/model/Parts.inl:1: model may not use ui",
        "src/model/Parts.c:1: model may not use ui",
        "src/core/Globals.h:4: core may not name Track, defined in model",
        "kit/Gl.h:4: kit may not use core",
        "kit/Gl.h:5: kit may not use core",
        "src/stray/X.h: folder \"stray\" is not in the table of layers",
    };
    EXPECT_EQ(faults.size(), expected.size()) << text;
    for (const auto& fault : expected)
        EXPECT_NE(text.find(fault), std::string::npos) << fault << "\n" << text;
}

}  // namespace
