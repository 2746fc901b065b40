// Reads every #include of src/ against the table of layers the build links by, so that an include
// pointing up the layers fails here even where it would still link (a header-only use).

#include "LayerTable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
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

// One line per include the table does not allow: "path:line: what". Folders of src/ not in the
// table are refused too, so a new folder has to be placed in the layers before it is used.
std::vector<std::string> findWrongIncludes(const fs::path& root, const Table& table) {
    std::vector<std::string> faults;
    const fs::path src = root / "src";
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        const fs::path relative = entry.path().lexically_relative(src);
        const bool atTop = std::distance(relative.begin(), relative.end()) == 1;  // main.cpp
        const std::string folder = atTop ? std::string() : relative.begin()->string();
        const auto allowed = table.find(folder);
        const std::string where = (fs::path("src") / relative).generic_string();
        if (!atTop && allowed == table.end()) {
            faults.push_back(where + ": folder \"" + folder + "\" is not in the table of layers");
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::string target = includeTarget(line);
            const std::string at = where + ":" + std::to_string(number) + ": ";
            if (target.empty()) continue;
            if (target[0] == '<') {
                for (const char* platform : {"<SDL", "<GL/", "<epoxy/"}) {
                    if (target.rfind(platform, 0) == 0)
                        faults.push_back(at + "includes " + platform + "...>; the program reaches it only through kit");
                }
                continue;
            }
            const std::size_t slash = target.find('/');
            if (slash == std::string::npos) continue;  // a file of the same folder
            const std::string used = target.substr(1, slash - 1);
            if (atTop || used == folder || used == "kit" || allowed->second.count(used)) continue;
            faults.push_back(at + folder + " may not use " + used + " (" + line + ")");
        }
    }
    return faults;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

TEST(Layering, EveryIncludeOfTheProgramPointsDownTheLayers) {
    const Table table = parseTable(BW_LAYER_TABLE);
    ASSERT_TRUE(table.count("app") && table.count("core")) << "the table did not reach the test";
    const auto faults = findWrongIncludes(BW_SOURCE_ROOT, table);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(Layering, AWrongWayIncludeIsNamedWithItsFileAndLine) {
    const fs::path root = fs::temp_directory_path() / ("bw-layers-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "src/model");
    fs::create_directories(root / "src/ui");
    fs::create_directories(root / "src/stray");
    std::ofstream(root / "src/model/Track.cpp") << "#include \"model/Track.h\"\n"
                                                   "#include \"core/Globals.h\"\n"
                                                   "  #  include \"ui/Draw.h\"\n"
                                                   "#include <SDL2/SDL.h>\n";
    std::ofstream(root / "src/ui/Draw.cpp") << "#include \"kit/Gl.h\"\n#include \"utils/Geometry.h\"\n";
    std::ofstream(root / "src/stray/X.h") << "#pragma once\n";
    std::ofstream(root / "src/main.cpp") << "#include \"app/App.h\"\n";

    const auto faults = findWrongIncludes(root, parseTable("model: core utils\nui: core utils\napp: ui\n"));
    fs::remove_all(root);

    ASSERT_EQ(faults.size(), 3u) << joined(faults);
    const std::string text = joined(faults);
    EXPECT_NE(text.find("src/model/Track.cpp:3: model may not use ui"), std::string::npos) << text;
    EXPECT_NE(text.find("src/model/Track.cpp:4: includes <SDL"), std::string::npos) << text;
    EXPECT_NE(text.find("src/stray/X.h: folder \"stray\""), std::string::npos) << text;
}

}  // namespace
