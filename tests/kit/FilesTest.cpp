#include "kit/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "kit/Errors.h"
#include "kit/TypeName.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Sets (or unsets, with nullopt) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(Files, WriteCreatesParentsAndReadReturnsExactBytes) {
    bw::test::TempDir tmp;
    fs::path file = tmp / "a" / "b" / "c.bin";
    const std::string bytes("line 1\r\nline 2\0tail\xFF", 20);
    kit::writeFile(file, bytes);
    EXPECT_EQ(kit::readFile(file), bytes);
    kit::writeFile(file, "short");  // replaces, does not keep the old tail
    EXPECT_EQ(kit::readFile(file), "short");
    kit::writeFile(file, "");
    EXPECT_EQ(kit::readFile(file), "");
}

// A read with a limit takes a file of up to that many bytes whole and refuses a larger one, also one
// that is not a regular file whose size says nothing.
TEST(Files, ALimitedReadRefusesWhatIsLargerThanTheLimit) {
    bw::test::TempDir tmp;
    const std::string bytes(5000, 'q');
    kit::writeFile(tmp / "f", bytes);
    EXPECT_EQ(kit::readFile(tmp / "f", 5000), bytes);
    EXPECT_THROW(kit::readFile(tmp / "f", 4999), kit::FileError);
    EXPECT_THROW(kit::readFile(tmp / "missing", 10), kit::FileError);
    EXPECT_THROW(kit::readFile(tmp.path(), 10), kit::FileError);
    if (fs::exists("/dev/zero")) {
        EXPECT_THROW(kit::readFile("/dev/zero", 1 << 16), kit::FileError);
    }
}

TEST(Files, FailuresRaiseFileError) {
    bw::test::TempDir tmp;
    kit::writeFile(tmp / "plain", "x");
    EXPECT_THROW(kit::readFile(tmp / "missing"), kit::FileError);
    EXPECT_THROW(kit::readFile(tmp.path()), kit::FileError);                         // a folder
    EXPECT_THROW(kit::writeFile(tmp / "plain" / "sub" / "f", "x"), kit::FileError);  // parent is a file
    EXPECT_THROW(kit::writeFile(tmp.path(), "x"), kit::FileError);                   // target is a folder
    if (fs::exists("/dev/full")) {  // a full disk shows when the data is flushed
        EXPECT_THROW(kit::writeFile("/dev/full", std::string(1 << 16, 'x')), kit::FileError);
    }
}

TEST(Files, ResourcesComeFromTheResourceFolder) {
    bw::test::TempDir tmp;
    kit::writeFile(tmp / "res" / "text" / "help.txt", "one\r\ntwo\r\n");
    kit::writeFile(tmp / "secret.txt", "not a resource");
    ScopedEnv env("BW_RESOURCES", (tmp / "res").string());

    EXPECT_EQ(kit::resourceFolder(), tmp / "res");
    EXPECT_EQ(kit::loadResourceText("../resources/text/help.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(kit::loadResourceText("text/help.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(kit::loadResourceText("..\\resources\\text\\help.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(kit::loadResource("text/help.txt").size(), 10u);

    for (const char* name : {"text/missing.txt", "text", "../secret.txt", "../resources/../secret.txt",
                             "text/../../secret.txt", "/etc/passwd", ""})
        EXPECT_THROW(kit::loadResource(name), kit::ResourceError) << name;
}

TEST(Files, ResourceFolderDefaultsBesideTheExecutable) {
    ScopedEnv env("BW_RESOURCES", std::nullopt);
    EXPECT_EQ(kit::resourceFolder(), (kit::executableFolder() / ".." / "resources").lexically_normal());
    EXPECT_TRUE(fs::exists(kit::executableFolder() / fs::read_symlink("/proc/self/exe").filename()));
}

TEST(Files, HomeAndDocumentsFolders) {
    bw::test::TempDir tmp;
    ScopedEnv home("HOME", tmp.path().string());
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(kit::homeFolder(), tmp.path());
    EXPECT_EQ(kit::documentsFolder(), tmp / "Documents");  // no user-dirs.dirs

    struct Case {
        const char* line;
        fs::path expected;
    };
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", tmp / "Dokumente"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"/data/docs\"", "/data/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"", tmp / "Documents"},  // the home folder itself means none
        {"XDG_DOCUMENTS_DIR=\"relative\"", tmp / "Documents"},
        {"XDG_DOCUMENTS_DIR=$HOME/unquoted", tmp / "Documents"},
    };
    for (const Case& c : cases) {
        kit::writeFile(tmp / ".config" / "user-dirs.dirs", c.line);
        EXPECT_EQ(kit::documentsFolder(), c.expected) << c.line;
    }

    ScopedEnv otherConfig("XDG_CONFIG_HOME", (tmp / "elsewhere").string());
    kit::writeFile(tmp / "elsewhere" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ(kit::documentsFolder(), tmp / "Papers");
}

TEST(Files, TempFolderIsAnExistingFolder) {
    bw::test::TempDir tmp;
    ScopedEnv env("TMPDIR", tmp.path().string());
    EXPECT_EQ(kit::tempFolder(), tmp.path());
}

namespace {
struct LocalFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}  // namespace

TEST(TypeName, NamesTheDynamicTypeDemangled) {
    auto nameOf = [](auto&& thrower) -> std::string {
        try {
            thrower();
        } catch (const std::exception& e) {
            return kit::typeName(e);
        }
        return {};
    };
    EXPECT_EQ(nameOf([] { throw kit::FileError("x"); }), "kit::FileError");
    EXPECT_EQ(nameOf([] { throw kit::NoAudioOutput("x"); }), "kit::NoAudioOutput");
    EXPECT_EQ(nameOf([] { throw std::runtime_error("x"); }), "std::runtime_error");
    EXPECT_EQ(nameOf([] { throw LocalFailure("x"); }), "(anonymous namespace)::LocalFailure");
    EXPECT_EQ(kit::demangle("not a mangled name"), "not a mangled name");
}
