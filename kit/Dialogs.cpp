#include "kit/Dialogs.h"

#include <cctype>
#include <system_error>
#include <utility>

#include "kit/Log.h"

namespace fs = std::filesystem;

namespace kit {

namespace {

DialogRunner installedRunner;

enum class Kind { Open, Save, Folder };

// "*.[pP][nN][gG]": a glob that matches the extension in any letter case. Extensions with other
// characters than letters, digits, '_', '-' and '+' would be read as glob syntax and are left out.
std::string caseFreePattern(const std::string& extension) {
    if (extension.empty()) return {};
    std::string pattern = "*.";
    for (unsigned char c : extension) {
        if (std::isalpha(c)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(c));
            pattern += static_cast<char>(std::toupper(c));
            pattern += ']';
        } else if (std::isdigit(c) || c == '_' || c == '-' || c == '+') {
            pattern += static_cast<char>(c);
        } else {
            return {};
        }
    }
    return pattern;
}

std::vector<std::string> command(Kind kind, const fs::path& start,
                                 const std::vector<std::string>& extensions) {
    std::vector<std::string> argv = {"zenity", "--file-selection"};
    if (kind == Kind::Save) {
        argv.push_back("--save");
        argv.push_back("--confirm-overwrite");
    }
    if (kind == Kind::Folder) argv.push_back("--directory");

    if (!start.empty()) {
        // The dialog opens a folder only when the name ends with a separator; without one it takes the
        // last component as a file name to select or propose.
        std::string name = start.string();
        std::error_code ec;
        if (name.back() != '/' && fs::is_directory(start, ec)) name += '/';
        argv.push_back("--filename=" + name);
    }

    if (kind != Kind::Folder) {
        std::string patterns;
        std::string label;
        for (const std::string& ext : extensions) {
            std::string pattern = caseFreePattern(ext);
            if (pattern.empty()) {
                KIT_LOG_WARNING("File dialog: extension \"" << ext << "\" left out of the filter");
                continue;
            }
            if (!patterns.empty()) {
                patterns += ' ';
                label += ' ';
            }
            patterns += pattern;
            label += "*." + ext;
        }
        if (!patterns.empty()) argv.push_back("--file-filter=" + label + " | " + patterns);
    }
    return argv;
}

fs::path show(Kind kind, const fs::path& start, const std::vector<std::string>& extensions) {
    std::vector<std::string> argv = command(kind, start, extensions);
    process::Output result = installedRunner ? installedRunner(argv) : process::run(argv);
    if (!result.started) {
        KIT_LOG_ERROR("File dialog: cannot run " << argv[0]);
        return {};
    }
    // 0: chosen, 1: cancelled or closed; anything else is a failure of the dialog itself.
    if (result.exitCode == 1) return {};
    if (result.exitCode != 0) {
        KIT_LOG_ERROR("File dialog: " << argv[0] << " ended with status " << result.exitCode);
        return {};
    }
    std::string path = std::move(result.out);
    if (!path.empty() && path.back() == '\n') path.pop_back();  // only the line end; the name stays as is
    return fs::path(path);
}

}  // namespace

fs::path openFileDialog(const fs::path& start, const std::vector<std::string>& extensions) {
    return show(Kind::Open, start, extensions);
}

fs::path saveFileDialog(const fs::path& start, const std::vector<std::string>& extensions) {
    return show(Kind::Save, start, extensions);
}

fs::path folderDialog(const fs::path& start) {
    return show(Kind::Folder, start, {});
}

DialogRunner setDialogRunner(DialogRunner runner) {
    return std::exchange(installedRunner, std::move(runner));
}

}  // namespace kit
