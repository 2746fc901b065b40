// Reads every #include and every class name written without its header (a forward declaration, a
// friend, an elaborated type in a declaration or a template argument) of every file of src/ and kit/
// against the table of layers the build links by, so that a use pointing up the layers fails here
// even where it would still link (a header-only use, or a type named through a pointer without its
// header). The program includes nothing of the repository outside src/ and kit/, and the table allows
// no pair the code does not use.

#include "LayerTable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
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

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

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

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Where a preprocessor line's directive ends when it is "#keyword" (spaces allowed after "#"),
// npos for other lines.
std::size_t afterDirective(const std::string& line, std::string_view keyword) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return std::string::npos;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, keyword.size(), keyword) != 0) return std::string::npos;
    at += keyword.size();
    return at < line.size() && isWordChar(line[at]) ? std::string::npos : at;
}

// The file name written from position `at` on ("folder/File.h" or <SDL.h>) with its opening mark
// and without its closing one; "" when none is written there.
std::string fileName(const std::string& line, std::size_t at) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) return {};
    const std::size_t end = line.find(line[at] == '"' ? '"' : '>', at + 1);
    return end == std::string::npos ? std::string() : line.substr(at, end - at);
}

// The word from position `at` on, spaces skipped ("" when none).
std::string wordAt(const std::string& line, std::size_t at) {
    at = line.find_first_not_of(" \t", at);
    std::size_t end = at;
    while (end < line.size() && isWordChar(line[end])) ++end;
    return at == std::string::npos ? std::string() : line.substr(at, end - at);
}

// The lines of a source with comments and the insides of string and character literals blanked, so
// that a class named in a comment ("the class Track owns ...") is not taken for a use. Line numbers
// stay those of the file.
std::vector<std::string> codeLines(std::vector<std::string> lines) {
    bool inComment = false;
    for (std::string& line : lines) {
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
    }
    return lines;
}

enum class KeyUse { Definition, TemplateParameter, Name };

struct ClassKey {
    std::string name;  // the class's own name, without its qualification
    KeyUse use;
    std::size_t line;  // counted from 1
    bool inKit;        // inside namespace kit, or written kit::X: the name is one of kit's classes
};

// A file's code as one text (preprocessor lines left out, line breaks kept), read by hand: std::regex
// over the whole tree is far too slow in the test build.
struct Code {
    std::string text;
    std::vector<std::size_t> lineStarts;

    explicit Code(const std::vector<std::string>& lines) {
        for (const auto& line : lines) {
            lineStarts.push_back(text.size());
            const std::size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line[first] != '#') text += line;
            text += '\n';
        }
    }
    char charAt(std::size_t position) const { return position < text.size() ? text[position] : '\0'; }
    bool startsWith(std::size_t position, std::string_view word) const {
        return text.compare(position, word.size(), word) == 0;
    }
    std::size_t skipSpace(std::size_t position) const {
        while (std::isspace(static_cast<unsigned char>(charAt(position)))) ++position;
        return position;
    }
    std::size_t wordEnd(std::size_t position) const {
        while (isWordChar(charAt(position))) ++position;
        return position;
    }
    // The line, counted from 1, that holds a position.
    std::size_t lineOf(std::size_t position) const {
        return std::upper_bound(lineStarts.begin(), lineStarts.end(), position) - lineStarts.begin();
    }

    // A name with its qualification ("kit::gl::Fbo", "::X"): where it ends, its first and last part.
    struct Qualified {
        std::size_t end;
        std::string first, last;
        bool qualified = false;
    };
    Qualified qualifiedName(std::size_t position) const {
        Qualified name{position, {}, {}};
        for (;;) {
            if (startsWith(position, "::")) {
                name.qualified = true;
                position += 2;
            }
            const std::size_t end = wordEnd(position);
            if (end == position) break;
            name.last = text.substr(position, end - position);
            if (name.first.empty()) name.first = name.last;
            name.end = position = end;
            if (!startsWith(position, "::")) break;
        }
        return name;
    }
};

// What a "class X" whose name ends at `nameEnd` does: the head of a definition ("class X {",
// "struct X : Base", "class X final", also with its rest on the next line), one of a template's
// parameters when it stands where they stand, or else a name of a class used without its definition.
KeyUse keyUse(const Code& code, std::size_t nameEnd, bool whereParametersStand) {
    std::size_t rest = code.skipSpace(nameEnd);
    if (code.startsWith(rest, "final") && !isWordChar(code.charAt(rest + 5))) rest = code.skipSpace(rest + 5);
    const char next = code.charAt(rest);
    if (next == '{' || (next == ':' && !code.startsWith(rest, "::"))) return KeyUse::Definition;
    if (whereParametersStand && (next == '>' || next == ',' || next == '=')) return KeyUse::TemplateParameter;
    return KeyUse::Name;
}

// Each "class X" or "struct X" of a file's code (comments and literals blanked) and what it does: a
// definition, a template's parameter ("template <class T, class U = int>"), or a name of a class used
// without its definition: a forward or friend declaration, an elaborated type as in "void f(class X*)"
// or as a template argument ("std::shared_ptr<class X>"). "enum class X" is left out, and so are
// preprocessor lines. Each key knows whether it lies in namespace kit, since kit's classes and ours
// share some names (kit::Window, the user interface's Window).
std::vector<ClassKey> classKeys(const std::vector<std::string>& lines) {
    const Code code(lines);
    std::vector<ClassKey> keys;
    std::vector<bool> braces;            // per open brace: whether its inside is in namespace kit
    std::optional<bool> namespaceBrace;  // "namespace X" read, its brace not yet
    std::vector<int> templateLists;      // the angle depth at which each open "template <" began
    int angles = 0;                      // angle depth while a template's parameters are read
    std::string previousWord;
    char previousMark = 0;  // the last character that is neither space nor word
    const auto inKit = [&] { return !braces.empty() && braces.back(); };
    for (std::size_t at = code.skipSpace(0); at < code.text.size(); at = code.skipSpace(at)) {
        const char c = code.charAt(at);
        if (!isWordChar(c)) {
            if (c == '{') {
                braces.push_back(namespaceBrace.value_or(inKit()));
            } else if (c == '}' && !braces.empty()) {
                braces.pop_back();
            } else if (c == '<' && !templateLists.empty()) {
                ++angles;
            } else if (c == '>' && !templateLists.empty() && --angles == templateLists.back()) {
                templateLists.pop_back();
            }
            if (c == ';' || c == '{' || c == '}') {
                namespaceBrace.reset();
                templateLists.clear();
                angles = 0;
            }
            previousMark = c;
            ++at;
            continue;
        }
        const std::size_t end = code.wordEnd(at);
        const std::string word = code.text.substr(at, end - at);
        at = end;
        if (word == "template" && code.charAt(code.skipSpace(at)) == '<') {
            templateLists.push_back(angles);
        } else if (word == "namespace") {
            const Code::Qualified name = code.qualifiedName(code.skipSpace(at));
            if (code.charAt(code.skipSpace(name.end)) == '{') namespaceBrace = inKit() || name.first == "kit";
        } else if ((word == "class" || word == "struct") && previousWord != "enum") {
            const std::size_t start = code.skipSpace(at);
            const Code::Qualified name = code.qualifiedName(start);
            if (!name.last.empty()) {
                // A parameter's "class" opens the list or follows a comma (or a template template
                // parameter's list) at the list's own depth, not inside a default argument.
                const bool parameterPlace =
                    !templateLists.empty() && angles == templateLists.back() + 1 &&
                    (previousMark == '<' || previousMark == ',' || previousMark == '>');
                keys.push_back({name.last, keyUse(code, name.end, parameterPlace), code.lineOf(start),
                                name.qualified ? name.first == "kit" : inKit()});
                at = name.end;
            }
        }
        previousWord = word;
    }
    return keys;
}

struct SourceFile {
    fs::path path;
    std::string where;               // "src/model/Track.h", as faults name it
    std::string folder;              // "model", "kit", or "" at the top of src/
    std::vector<std::string> text;   // the lines as written
    std::vector<std::string> lines;  // the same with comments and literals blanked
    std::vector<ClassKey> keys;      // the class names of the code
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

// Every file of src/ and kit/, whatever its ending: any of them can be included (".ipp", ".def", a
// name without an ending), so each is read as source.
std::vector<SourceFile> listSources(const fs::path& root) {
    std::vector<SourceFile> files;
    for (const char* top : {"src", "kit"}) {
        const fs::path base = root / top;
        if (!fs::exists(base)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(base)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path());
            std::vector<std::string> text;
            for (std::string line; std::getline(in, line);) text.push_back(line);
            std::vector<std::string> lines = codeLines(text);
            std::vector<ClassKey> keys = classKeys(lines);
            files.push_back({entry.path(), entry.path().lexically_relative(root).generic_string(),
                             *folderOf(root, entry.path()), std::move(text), std::move(lines),
                             std::move(keys)});
        }
    }
    return files;
}

// The file of the repository an include reaches, looked up as the compiler does: a quoted name beside
// the including file first, then on the include path, which holds the root and src/ ("kit/Gl.h",
// "src/ui/Draw.h", "ui/Draw.h"). A name found nowhere is placed by its spelling. Nothing for a file
// outside the repository (a system or library header).
std::optional<fs::path> includedFile(const fs::path& root, const fs::path& from, const std::string& target) {
    const bool quoted = target[0] == '"';
    const fs::path name = target.substr(1);
    const auto inside = [&](const fs::path& path) -> std::optional<fs::path> {
        const fs::path relative = path.lexically_normal().lexically_relative(root.lexically_normal());
        if (relative.empty() || *relative.begin() == "..") return std::nullopt;
        return root / relative;
    };
    std::vector<fs::path> candidates;
    if (quoted) candidates.push_back(from.parent_path() / name);
    candidates.push_back(root / name);
    candidates.push_back(root / "src" / name);
    for (const auto& candidate : candidates)
        if (fs::exists(candidate)) return inside(candidate);
    const std::string first = name.begin() == name.end() ? std::string() : name.begin()->string();
    if (quoted && (first == "." || first == ".." || std::distance(name.begin(), name.end()) == 1))
        return inside(from.parent_path() / name);
    if (first == "kit" || first == "src") return inside(root / name);
    if (std::distance(name.begin(), name.end()) == 1) return std::nullopt;
    return inside(root / "src" / name);
}

// Which folders define each class or struct of ours, read from the definitions' heads
// ("class X {", "struct X : Base", "class X final"), so a name used without its header can be placed.
std::map<std::string, std::set<std::string>> findDefinitions(const std::vector<SourceFile>& files) {
    std::map<std::string, std::set<std::string>> definitions;
    for (const auto& file : files)
        for (const auto& key : file.keys)
            if (key.use == KeyUse::Definition) definitions[key.name].insert(file.folder);
    return definitions;
}

// The file names that macros of src/ and kit/ stand for (#define HEADER "ui/Draw.h"), so that
// "#include HEADER" is read as the file it includes.
std::map<std::string, std::string> findIncludeMacros(const std::vector<SourceFile>& files) {
    std::map<std::string, std::string> macros;
    for (const auto& file : files) {
        for (std::size_t i = 0; i < file.lines.size(); ++i) {
            const std::size_t at = afterDirective(file.lines[i], "define");
            if (at == std::string::npos) continue;
            const std::string macro = wordAt(file.text[i], at);
            if (macro.empty()) continue;
            const std::string target = fileName(file.text[i], file.text[i].find(macro, at) + macro.size());
            if (target.size() > 1) macros[macro] = target;
        }
    }
    return macros;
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

struct Scan {
    // One line per use the table does not allow: "path:line: what".
    std::vector<std::string> faults;
    // The pairs of folders of src/ the code does use ("timeline" uses "model"), by an include or by a
    // class name that only one folder defines.
    std::set<std::pair<std::string, std::string>> uses;
};

// The include of one line against the table, when the line is an include.
void scanInclude(const fs::path& root, const Table& table, const SourceFile& file, std::size_t number,
                 const std::map<std::string, std::string>& macros, Scan& scan) {
    const std::size_t directive = afterDirective(file.lines[number - 1], "include");
    if (directive == std::string::npos) return;
    const std::string& text = file.text[number - 1];
    const std::string who = file.folder;
    const std::string at = file.where + ":" + std::to_string(number) + ": ";
    std::string target = fileName(text, directive);
    if (target.empty()) {
        const auto macro = macros.find(wordAt(text, directive));
        if (macro != macros.end()) target = macro->second;
    }
    if (target.size() < 2) return;  // a library's macro (FT_FREETYPE_H)
    for (const char* platform : {"SDL", "GL/", "epoxy/"}) {
        if (who != "kit" && target.compare(1, std::strlen(platform), platform) == 0)
            scan.faults.push_back(at + "includes <" + platform +
                                  "...>; the program reaches it only through kit");
    }
    const auto reached = includedFile(root, file.path, target);
    if (!reached) return;
    const auto used = folderOf(root, *reached);
    if (!used) {
        scan.faults.push_back(at + who + " includes " + reached->lexically_relative(root).generic_string() +
                              ", which is not part of the program (" + text + ")");
    } else if (!used->empty() && (*used == "kit" || table.count(*used))) {
        if (!mayUse(table, file.folder, *used))
            scan.faults.push_back(at + who + " may not use " + *used + " (" + text + ")");
        else if (table.count(file.folder) && *used != file.folder && *used != "kit")
            scan.uses.insert({file.folder, *used});
    }
}

// The classes a file names without their headers, against the table.
void scanClassNames(const Table& table, const SourceFile& file,
                    const std::map<std::string, std::set<std::string>>& definitions, Scan& scan) {
    for (const auto& key : file.keys) {
        if (key.use != KeyUse::Name) continue;
        const auto defined = definitions.find(key.name);
        if (defined == definitions.end()) continue;
        // A name in namespace kit is kit's class; elsewhere it is ours, so a namesake of a kit class
        // (the user interface's Window) is placed where we define it.
        std::set<std::string> owners;
        for (const auto& owner : defined->second)
            if ((owner == "kit") == key.inKit) owners.insert(owner);
        const std::string at = file.where + ":" + std::to_string(key.line) + ": " + file.folder;
        const std::string& text = file.text[key.line - 1];
        if (owners.empty()) {
            if (!key.inKit && file.folder != "kit")
                scan.faults.push_back(at + " names " + key.name +
                                      " outside namespace kit, a namesake of kit's class (" + text + ")");
            continue;
        }
        if (owners.count(file.folder)) continue;
        std::vector<std::string> reachable;
        for (const auto& owner : owners)
            if (mayUse(table, file.folder, owner)) reachable.push_back(owner);
        if (reachable.empty())
            scan.faults.push_back(at + " may not name " + key.name + ", defined in " + *owners.begin() +
                                  " (" + text + ")");
        else if (table.count(file.folder) && owners.size() == 1 && reachable[0] != "kit")
            scan.uses.insert({file.folder, reachable[0]});
    }
}

// Reads src/ and kit/ against the table. Folders of src/ not in the table are refused too, so a new
// folder has to be placed in the layers before it is used.
Scan scanTree(const fs::path& root, const Table& table) {
    Scan scan;
    const std::vector<SourceFile> files = listSources(root);
    const auto definitions = findDefinitions(files);
    const auto macros = findIncludeMacros(files);
    for (const auto& file : files) {
        if (!file.folder.empty() && file.folder != "kit" && !table.count(file.folder)) {
            scan.faults.push_back(file.where + ": folder \"" + file.folder +
                                  "\" is not in the table of layers");
            continue;
        }
        for (std::size_t number = 1; number <= file.lines.size(); ++number)
            scanInclude(root, table, file, number, macros, scan);
        scanClassNames(table, file, definitions, scan);
    }
    return scan;
}

// The pairs the table allows that no file uses ("firmware: timeline"): the table lists the layers as
// they are, so that it and the page that explains it stay true.
std::vector<std::string> unusedPairs(const Table& table, const Scan& scan) {
    std::vector<std::string> unused;
    for (const auto& [folder, allowed] : table)
        for (const auto& used : allowed)
            if (!scan.uses.count({folder, used})) unused.push_back(folder + ": " + used);
    return unused;
}

TEST(Layering, EveryIncludeAndDeclarationOfTheProgramPointsDownTheLayers) {
    const Table table = parseTable(BW_LAYER_TABLE);
    ASSERT_TRUE(table.count("app") && table.count("core")) << "the table did not reach the test";
    const Scan scan = scanTree(BW_SOURCE_ROOT, table);
    EXPECT_TRUE(scan.faults.empty()) << joined(scan.faults);
    EXPECT_TRUE(unusedPairs(table, scan).empty())
        << "the table of layers (BW_USES_<folder> in CMakeLists.txt, and docs/ARCHITECTURE.md) lets these "
           "folders use folders they never use; take them out:\n"
        << joined(unusedPairs(table, scan));
}

TEST(Layering, AWrongWayUseIsNamedWithItsFileAndLine) {
    const fs::path root = fs::temp_directory_path() / ("bw-layers-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* folder : {"src/model", "src/ui", "src/core", "src/stray", "kit", "tests/support"})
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
                                                   "#include \"Track.h\"\n"
                                                   "#define DRAW_HEADER \"ui/Draw.h\"\n"
                                                   "#include DRAW_HEADER\n"
                                                   "#include FT_FREETYPE_H\n"
                                                   "#include \"tests/support/Fixture.h\"\n"
                                                   "#include \"../../tests/support/Fixture.h\"\n";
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
                                                 "template <class Draw, class T = int> class Box {};\n"
                                                 "std::shared_ptr<class Draw> drawn;\n"
                                                 "template <class Globals,\n"
                                                 "          class Draw = std::vector<class Draw>>\n"
                                                 "struct Pair {};\n";
    std::ofstream(root / "src/model/Parts.hpp") << "class Draw;\n"
                                                   "namespace kit { class Window; class Fbo; }\n"
                                                   "namespace bw {\n"
                                                   "class Window;\n"
                                                   "class Fbo;\n"
                                                   "void show(class kit::Window* w, class kit::Fbo* f);\n"
                                                   "}\n";
    std::ofstream(root / "src/model/Parts.inl") << "#include \"ui/Draw.h\"\n";
    std::ofstream(root / "src/model/Parts.c") << "#include \"src/ui/Draw.h\"\n";
    std::ofstream(root / "src/model/Parts.ipp") << "#include \"ui/Draw.h\"\n";
    std::ofstream(root / "src/model/Parts") << "#include \"ui/Draw.h\"\n";
    std::ofstream(root / "src/ui/Draw.h") << "#pragma once\n#include \"kit/Gl.h\"\n"
                                             "template <typename T>\nclass Draw final {\n};\n";
    std::ofstream(root / "src/ui/Window.h") << "#pragma once\nnamespace bw {\nclass Window {\n};\n}\n";
    std::ofstream(root / "src/core/Globals.h") << "#pragma once\nstruct Globals {\n};\nclass Track;\n";
    std::ofstream(root / "src/stray/X.h") << "#pragma once\n";
    std::ofstream(root / "src/main.cpp") << "#include \"app/App.h\"\n";
    std::ofstream(root / "kit/Gl.h") << "#pragma once\n#include <SDL.h>\n#include \"Window.h\"\n"
                                        "#include <core/Globals.h>\n#include \"../src/core/Globals.h\"\n"
                                        "#include \"../tests/support/Fixture.h\"\n"
                                        "namespace kit {\nclass Fbo final : public Object {\n};\n}\n";
    std::ofstream(root / "kit/Window.h") << "#pragma once\nnamespace kit {\nclass Window {\n};\n}\n";
    std::ofstream(root / "tests/support/Fixture.h") << "#pragma once\n";

    const Table table = parseTable("core: utils\nmodel: core utils\nui: core utils\napp: ui\n");
    const Scan scan = scanTree(root, table);
    fs::remove_all(root);

    const std::string text = joined(scan.faults);
    const std::vector<std::string> expected = {
        "src/model/Track.cpp:3: model may not use ui",
        "src/model/Track.cpp:4: includes <SDL",
        "src/model/Track.cpp:5: model may not use ui",
        "src/model/Track.cpp:7: model may not use ui",
        "src/model/Track.cpp:8: model may not use ui",
        "src/model/Track.cpp:12: model may not use ui (#include DRAW_HEADER)",
        "src/model/Track.cpp:14: model includes tests/support/Fixture.h, which is not part of the program",
        "src/model/Track.cpp:15: model includes tests/support/Fixture.h, which is not part of the program",
        "src/model/Track.h:3: model may not name Draw, defined in ui",
        "src/model/Track.h:7: model may not name Draw, defined in ui",
        "src/model/Track.h:9: model may not name Draw, defined in ui",
        "src/model/Track.h:14: model may not name Draw, defined in ui",
        "src/model/Track.h:16: model may not name Draw, defined in ui",
        "src/model/Parts.hpp:1: model may not name Draw, defined in ui",
        "src/model/Parts.hpp:4: model may not name Window, defined in ui",
        "src/model/Parts.hpp:5: model names Fbo outside namespace kit, a namesake of kit's class",
        "src/model/Parts.inl:1: model may not use ui",
        "src/model/Parts.c:1: model may not use ui",
        "src/model/Parts.ipp:1: model may not use ui",
        "src/model/Parts:1: model may not use ui",
        "src/core/Globals.h:4: core may not name Track, defined in model",
        "kit/Gl.h:4: kit may not use core",
        "kit/Gl.h:5: kit may not use core",
        "kit/Gl.h:6: kit includes tests/support/Fixture.h, which is not part of the program",
        "src/stray/X.h: folder \"stray\" is not in the table of layers",
    };
    EXPECT_EQ(scan.faults.size(), expected.size()) << text;
    for (const auto& fault : expected)
        EXPECT_NE(text.find(fault), std::string::npos) << fault << "\n" << text;
    // The model uses core; nothing uses what else the table allows.
    EXPECT_EQ(unusedPairs(table, scan),
              (std::vector<std::string>{"app: ui", "core: utils", "model: utils", "ui: core", "ui: utils"}));
}

}  // namespace
