#pragma once
// HOME and TMPDIR pointed at folders of their own below a test's scratch folder for as long as the
// object lives, so that an application under test reads and writes its settings and working folder
// there; the old values (or their absence) come back when it goes.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace bw::test {

class ScratchHome {
public:
    explicit ScratchHome(const std::filesystem::path& scratch);
    ~ScratchHome();
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace bw::test
