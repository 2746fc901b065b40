#include "kit/Dialogs.h"

#include <cctype>
#include <deque>
#include <optional>
#include <system_error>
#include <utility>

#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"

namespace fs = std::filesystem;

namespace kit {

namespace {

DialogRunner installedRunner;
DialogStarter installedStarter;
unsigned long parentWindow = 0;

// The dialog on screen and the answers not handed over yet.
struct Open {
    std::unique_ptr<process::Child> child;
    DialogAnswer answer;
};
std::optional<Open> openDialog;
std::deque<std::pair<DialogAnswer, std::filesystem::path>> readyAnswers;

// A dialog that has ended before it was asked anything.
class EndedChild : public process::Child {
public:
    explicit EndedChild(process::Output output) : output_(std::move(output)) {}
    std::optional<process::Output> poll() override { return output_; }

private:
    process::Output output_;
};

enum class Kind { Open, Save, Folder };

// Where a dialog begins: the start as given when its folder exists, else the home folder (with the
// proposed file name, if any).
fs::path startingPoint(const fs::path& start) {
    std::error_code ec;
    if (!start.empty() && fs::is_directory(start, ec)) return start;
    const fs::path folder = start.parent_path();
    if (!start.empty() && start.has_filename() && !folder.empty() && fs::is_directory(folder, ec))
        return start;
    const fs::path home = homeFolder();
    const std::string name = start.filename().string();
    return name.empty() ? home : home / name;
}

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
    if (parentWindow != 0) {
        argv.push_back("--modal");
        argv.push_back("--attach=" + std::to_string(parentWindow));
    }

    // The dialog opens a folder only when the name ends with a separator; without one it takes the last
    // component as a file name to select or propose.
    std::string name = startingPoint(start).string();
    std::error_code ec;
    if (name.back() != '/' && fs::is_directory(name, ec)) name += '/';
    argv.push_back("--filename=" + name);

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

fs::path chosenPath(const std::string& program, process::Output result) {
    if (!result.started) {
        KIT_LOG_ERROR("File dialog: cannot run " << program);
        return {};
    }
    // 0: chosen, 1: cancelled or closed; anything else is a failure of the dialog itself.
    if (result.exitCode == 1) return {};
    if (result.exitCode != 0) {
        KIT_LOG_ERROR("File dialog: " << program << " ended with status " << result.exitCode);
        return {};
    }
    std::string path = std::move(result.out);
    if (!path.empty() && path.back() == '\n') path.pop_back();  // only the line end; the name stays as is
    return fs::path(path);
}

void show(Kind kind, const fs::path& start, const std::vector<std::string>& extensions, DialogAnswer answer) {
    if (openDialog) {
        KIT_LOG_WARNING("File dialog: another one is open; this one is not shown");
        readyAnswers.emplace_back(std::move(answer), fs::path());
        return;
    }
    const std::vector<std::string> argv = command(kind, start, extensions);
    std::unique_ptr<process::Child> child = installedStarter ? installedStarter(argv) : process::spawn(argv);
    if (!child) child = std::make_unique<EndedChild>(process::Output{});
    openDialog = Open{std::move(child), std::move(answer)};
}

}  // namespace

void openFileDialog(const fs::path& start, const std::vector<std::string>& extensions, DialogAnswer answer) {
    BW_ASSERT_MAIN_THREAD();
    show(Kind::Open, start, extensions, std::move(answer));
}

void saveFileDialog(const fs::path& start, const std::vector<std::string>& extensions, DialogAnswer answer) {
    BW_ASSERT_MAIN_THREAD();
    show(Kind::Save, start, extensions, std::move(answer));
}

void folderDialog(const fs::path& start, DialogAnswer answer) {
    BW_ASSERT_MAIN_THREAD();
    show(Kind::Folder, start, {}, std::move(answer));
}

bool isDialogOpen() {
    BW_ASSERT_MAIN_THREAD();
    return openDialog.has_value() || !readyAnswers.empty();
}

void pollDialog() {
    BW_ASSERT_MAIN_THREAD();
    if (openDialog) {
        if (std::optional<process::Output> ended = openDialog->child->poll()) {
            // The program is done; the child goes before the answer runs, which may open the next dialog.
            Open done = std::move(*openDialog);
            openDialog.reset();
            done.child.reset();
            readyAnswers.emplace_back(std::move(done.answer), chosenPath("zenity", std::move(*ended)));
        }
    }
    // Answers may ask new dialogs; those are handed over in a later frame.
    std::deque<std::pair<DialogAnswer, fs::path>> ready;
    ready.swap(readyAnswers);
    for (auto& [answer, path] : ready)
        if (answer) answer(path);
}

void closeDialog() {
    BW_ASSERT_MAIN_THREAD();
    openDialog.reset();
    readyAnswers.clear();
}

void setDialogParent(unsigned long windowId) {
    BW_ASSERT_MAIN_THREAD();
    parentWindow = windowId;
}

DialogStarter setDialogStarter(DialogStarter starter) {
    BW_ASSERT_MAIN_THREAD();
    closeDialog();
    return std::exchange(installedStarter, std::move(starter));
}

DialogRunner setDialogRunner(DialogRunner runner) {
    BW_ASSERT_MAIN_THREAD();
    if (runner) {
        setDialogStarter([runner](const std::vector<std::string>& argv) -> std::unique_ptr<process::Child> {
            return std::make_unique<EndedChild>(runner(argv));
        });
    } else {
        setDialogStarter({});
    }
    return std::exchange(installedRunner, std::move(runner));
}

}  // namespace kit
