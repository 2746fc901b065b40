// Reads every #include and every forward declaration of src/ and kit/ against the table of layers the
// build links by, so that a use pointing up the layers fails here even where it would still link (a
// header-only use, or a type named through a pointer without its header).

#include "LayerTable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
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

// Each "class X" or "struct X" of a line, as the name's position and the name; "enum class X" is left
// out. The parse is by hand: std::regex over the whole tree is far too slow in the test build.
std::vector<std::pair<std::size_t, std::string>> classKeys(const std::string& line) {
    std::vector<std::pair<std::size_t, std::string>> keys;
    for (const char* keyword : {"class", "struct"}) {
        const std::size_t length = std::char_traits<char>::length(keyword);
        for (std::size_t at = line.find(keyword); at != std::string::npos; at = line.find(keyword, at + 1)) {
            if ((at > 0 && isWordChar(line[at - 1])) || at + length >= line.size() ||
                !std::isspace(static_cast<unsigned char>(line[at + length])))
                continue;
            std::size_t before = line.find_last_not_of(" \t", at == 0 ? 0 : at - 1);
            if (at > 0 && before != std::string::npos && before >= 3 &&
                line.compare(before - 3, 4, "enum") == 0)
                continue;
            std::size_t name = line.find_first_not_of(" \t", at + length);
            std::size_t end = name;
            while (end < line.size() && isWordChar(line[end])) ++end;
            if (name == std::string::npos || end == name) continue;
            keys.emplace_back(end, line.substr(name, end - name));
        }
    }
    return keys;
}

// What follows position `at` of a line, white space skipped.
std::string_view restOf(const std::string& line, std::size_t at) {
    const std::size_t next = line.find_first_not_of(" \t\r", at);
    return next == std::string::npos ? std::string_view() : std::string_view(line).substr(next);
}

// The class a line defines the head of ("class X {", "struct X : Base", "class X final"), or "".
std::string definedClass(const std::string& line) {
    const std::string_view start = restOf(line, 0);
    if (!(start.starts_with("class") || start.starts_with("struct") || start.starts_with("template")))
        return {};
    for (const auto& [end, name] : classKeys(line)) {
        std::string_view rest = restOf(line, end);
        if (rest.starts_with("final")) rest = restOf(line, line.size() - rest.size() + 5);
        if (rest.empty() || rest[0] == '{' || (rest[0] == ':' && !rest.starts_with("::"))) return name;
    }
    return {};
}

// The folder a file of the tree belongs to: "kit", a folder of src/, or "" for src/main.cpp.
struct SourceFile {
    fs::path path;
    std::string where;   // "src/model/Track.h", as faults name it
    std::string folder;  // "model", "kit", or "" at the top of src/
};

std::vector<SourceFile> listSources(const fs::path& root) {
    std::vector<SourceFile> files;
    for (const char* top : {"src", "kit"}) {
        const fs::path base = root / top;
        if (!fs::exists(base)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(base)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const fs::path relative = entry.path().lexically_relative(base);
            const bool atTop = std::distance(relative.begin(), relative.end()) == 1;
            std::string folder = std::string(top) == "kit" ? "kit"
                                 : atTop                   ? std::string()
                                                           : relative.begin()->string();
            files.push_back({entry.path(), (fs::path(top) / relative).generic_string(), std::move(folder)});
        }
    }
    return files;
}

// Which folders define each class or struct of ours, read from the definitions' heads
// ("class X {", "struct X : Base", "class X final"), so a forward declaration can be placed.
std::map<std::string, std::set<std::string>> findDefinitions(const std::vector<SourceFile>& files) {
    std::map<std::string, std::set<std::string>> definitions;
    for (const auto& file : files) {
        std::ifstream in(file.path);
        for (std::string line; std::getline(in, line);) {
            const std::string name = definedClass(line);
            if (!name.empty()) definitions[name].insert(file.folder);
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
        std::ifstream in(file.path);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::string at = file.where + ":" + std::to_string(number) + ": ";
            const std::string target = includeTarget(line);
            if (!target.empty()) {
                for (const char* platform : {"<SDL", "<GL/", "<epoxy/"}) {
                    if (who != "kit" && target.rfind(platform, 0) == 0)
                        faults.push_back(at + "includes " + platform +
                                         "...>; the program reaches it only through kit");
                }
                // Both forms reach our folders: the include path holds the root and src/.
                const std::size_t slash = target.find('/');
                if (slash == std::string::npos) continue;  // a file of the same folder, or a system header
                const std::string used = target.substr(1, slash - 1);
                if ((used == "kit" || table.count(used)) && !mayUse(table, file.folder, used))
                    faults.push_back(at + who + " may not use " + used + " (" + line + ")");
                continue;
            }
            for (const auto& [end, name] : classKeys(line)) {
                if (!restOf(line, end).starts_with(";"))
                    continue;  // only a declaration names without defining
                const auto defined = definitions.find(name);
                if (defined == definitions.end() || defined->second.count(file.folder)) continue;
                bool reachable = false;
                for (const auto& owner : defined->second)
                    reachable = reachable || mayUse(table, file.folder, owner);
                if (!reachable)
                    faults.push_back(at + who + " may not name " + name + ", defined in " +
                                     *defined->second.begin() + " (" + line + ")");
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
                                                   "#include <vector>\n";
    std::ofstream(root / "src/model/Track.h") << "#pragma once\n"
                                                 "class Globals;\n"
                                                 "namespace bw { class Draw; }\n"
                                                 "enum class Draw;\n"
                                                 "struct stat;\n"
                                                 "class Track : public Base {\n"
                                                 "    friend class Draw;\n"
                                                 "};\n";
    std::ofstream(root / "src/ui/Draw.h") << "#pragma once\n#include \"kit/Gl.h\"\n"
                                             "template <typename T>\nclass Draw final {\n};\n";
    std::ofstream(root / "src/core/Globals.h") << "#pragma once\nstruct Globals {\n};\nclass Track;\n";
    std::ofstream(root / "src/stray/X.h") << "#pragma once\n";
    std::ofstream(root / "src/main.cpp") << "#include \"app/App.h\"\n";
    std::ofstream(root / "kit/Gl.h")
        << "#pragma once\n#include <SDL.h>\n#include \"Window.h\"\n#include <core/Globals.h>\n";

    const auto faults =
        findWrongUses(root, parseTable("core: utils\nmodel: core utils\nui: core utils\napp: ui\n"));
    fs::remove_all(root);

    const std::string text = joined(faults);
    ASSERT_EQ(faults.size(), 8u) << text;
    for (const char* expected : {
             "src/model/Track.cpp:3: model may not use ui",
             "src/model/Track.cpp:4: includes <SDL",
             "src/model/Track.cpp:5: model may not use ui",
             "src/model/Track.h:3: model may not name Draw, defined in ui",
             "src/model/Track.h:7: model may not name Draw, defined in ui",
             "src/core/Globals.h:4: core may not name Track, defined in model",
             "kit/Gl.h:4: kit may not use core",
             "src/stray/X.h: folder \"stray\" is not in the table of layers",
         }) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

}  // namespace
