#include "kit/Files.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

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

// A file the user picks may be anything a path can name. Each of these would block the open or never end
// the read, so each is refused at once, by every way of reading, saying what it is; a regression hangs
// here until the test's time limit.
TEST(Files, WhatIsNotARegularFileIsRefusedAtOnce) {
    bw::test::TempDir tmp;
    ASSERT_EQ(mkfifo((tmp / "pipe").c_str(), 0600), 0) << std::strerror(errno);  // nobody writes to it
    fs::create_directory(tmp / "folder");
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (tmp / "socket").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    fs::create_symlink(tmp / "pipe", tmp / "link to pipe");

    struct Case {
        fs::path path;
        const char* kind;
    };
    std::vector<Case> cases = {{tmp / "pipe", "a named pipe"},
                               {tmp / "link to pipe", "a named pipe"},
                               {tmp / "folder", "a folder"},
                               {tmp / "socket", "a socket"}};
    for (const char* device : {"/dev/zero", "/dev/null"})
        if (fs::exists(device)) cases.push_back({device, "a character device"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const std::string expected = "not a regular file (" + std::string(c.kind) + ")";
        auto expectRefused = [&](auto&& read) {
            try {
                read();
                ADD_FAILURE() << "read";
            } catch (const kit::FileGivenUp&) {
                ADD_FAILURE() << "given up instead of refused";
            } catch (const kit::FileError& e) {
                EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
            }
        };
        int asked = 0;
        expectRefused([&] { kit::readFile(c.path); });
        expectRefused([&] { kit::readFile(c.path, uint64_t{1} << 40); });
        expectRefused([&] { kit::readFile(c.path, uint64_t{1} << 40, [&] { return ++asked, false; }); });
        expectRefused([&] { kit::openRegularFile(c.path); });
        expectRefused([&] { kit::openRegularFileStream(c.path); });
        EXPECT_EQ(asked, 0);
    }
    close(sock);
}

// A read the caller gives up stops at the next block, however large the file; one that is never given
// up reads the whole file, and the library's way in starts at the file's first byte.
TEST(Files, AReadIsGivenUpWhenTheCallerAsks) {
    bw::test::TempDir tmp;
    const fs::path large = tmp / "large";
    const uint64_t largeSize = uint64_t{3} << 30;  // sparse: takes no disk
    kit::writeFile(large, "");
    fs::resize_file(large, largeSize);
    for (int answersBeforeTrue : {0, 2}) {
        SCOPED_TRACE(answersBeforeTrue);
        int asked = 0;
        EXPECT_THROW(kit::readFile(large, largeSize, [&] { return ++asked > answersBeforeTrue; }),
                     kit::FileGivenUp);
        EXPECT_EQ(asked, answersBeforeTrue + 1) << "not asked again once it answered true";
    }

    std::string bytes(9 << 20, '\0');  // a few blocks
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    kit::writeFile(tmp / "whole", bytes);
    int asked = 0;
    EXPECT_EQ(kit::readFile(tmp / "whole", bytes.size(), [&] { return ++asked, false; }), bytes);
    EXPECT_GE(asked, 3);
    EXPECT_EQ(kit::readFile(tmp / "whole", bytes.size(), {}), bytes);
    EXPECT_THROW(kit::readFile(tmp / "whole", bytes.size() - 1, [] { return false; }), kit::FileError);

    // Another program appends while the file is read (here, when the read asks between blocks): what
    // it added is read too, within the limit.
    for (const uint64_t extra : {uint64_t{0}, uint64_t{100}}) {
        SCOPED_TRACE(extra);
        const std::string tail(200, 't');
        kit::writeFile(tmp / "growing", bytes);
        auto appendOnce = [&, asked = 0]() mutable {
            if (++asked == 2) std::ofstream(tmp / "growing", std::ios::app | std::ios::binary) << tail;
            return false;
        };
        if (extra == 0) {
            EXPECT_EQ(kit::readFile(tmp / "growing", bytes.size() + tail.size(), appendOnce), bytes + tail);
        } else {
            EXPECT_THROW(kit::readFile(tmp / "growing", bytes.size() + extra, appendOnce), kit::FileError);
        }
    }

    const kit::FileStream stream = kit::openRegularFileStream(tmp / "whole");
    char head[4] = {};
    ASSERT_EQ(std::fread(head, 1, sizeof head, stream.get()), sizeof head);
    EXPECT_EQ(std::string(head, sizeof head), bytes.substr(0, 4));
    const int fd = kit::openRegularFile(tmp / "whole");
    EXPECT_EQ(read(fd, head, sizeof head), 4);
    EXPECT_EQ(std::string(head, sizeof head), bytes.substr(0, 4));
    close(fd);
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

// A new file is only ever created: whatever stands at the path stays as it was, and a link there is
// not followed to write elsewhere.
TEST(Files, WriteNewFileCreatesOnlyAFileThatDidNotExist) {
    bw::test::TempDir tmp;
    const std::vector<uint8_t> bytes = {'p', 0, 'n', 255, 'g'};
    kit::writeNewFile(tmp / "new", bytes);
    EXPECT_EQ(kit::readFile(tmp / "new"), std::string("p\0n\xffg", 5));

    kit::writeFile(tmp / "file", "keep");
    fs::create_directory(tmp / "folder");
    fs::create_symlink(tmp / "elsewhere", tmp / "link");
    for (const char* name : {"new", "file", "folder", "link"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(kit::writeNewFile(tmp / name, bytes), kit::FileError);
    }
    EXPECT_EQ(kit::readFile(tmp / "new"), std::string("p\0n\xffg", 5));
    EXPECT_EQ(kit::readFile(tmp / "file"), "keep");
    EXPECT_FALSE(fs::exists(tmp / "elsewhere"));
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
