#include "devsim/PortsFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace bw::devsim {

PortsFile::PortsFile(std::string file, std::string hardwareId, std::string description)
    : file_(std::move(file)), hardwareId_(std::move(hardwareId)), description_(std::move(description)) {}

PortsFile::~PortsFile() {
    try {
        setPort("");
    } catch (...) {
        // The file went away or became unwritable: there is no line left to take out.
    }
}

namespace {

// Holds an exclusive lock on the file's companion lock file. Simulators in other processes rewrite the
// same file; without the lock two that change at once (all stopped together, say) each write back
// what they read, and one of the two changes is lost.
class FileLock {
public:
    explicit FileLock(const std::string& file)
        : fd_(::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0) throw std::runtime_error("cannot open " + file + ".lock");
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                throw std::runtime_error("cannot lock " + file + ".lock");
            }
        }
    }
    ~FileLock() { ::close(fd_); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

}  // namespace

void PortsFile::setPort(const std::string& path) {
    if (path == listed_) return;
    const FileLock lock(file_);
    std::ostringstream out;
    {
        std::ifstream in(file_);
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            if (!listed_.empty() && line.substr(0, line.find('\t')) == listed_) continue;
            out << line << '\n';
        }
    }
    if (!path.empty()) out << path << '\t' << hardwareId_ << '\t' << description_ << '\n';

    const std::string temporary = file_ + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream tmp(temporary, std::ios::trunc);
        tmp << out.str();
        if (!tmp.flush()) throw std::runtime_error("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), file_.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot replace " + file_);
    }
    listed_ = path;
}

}  // namespace bw::devsim
