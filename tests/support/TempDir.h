#pragma once
// A private scratch folder for one test, removed with everything in it when the test ends.

#include <filesystem>

namespace bw::test {

class TempDir {
public:
    TempDir();
    // In the given folder when it is one (a memory-backed folder keeps a test that saves thousands of
    // files from waiting on the disk's syncs), else in the system's temporary folder.
    explicit TempDir(const std::filesystem::path& base);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

}  // namespace bw::test
