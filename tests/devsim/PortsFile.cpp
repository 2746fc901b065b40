#include "devsim/PortsFile.h"

#include <unistd.h>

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

void PortsFile::setPort(const std::string& path) {
    if (path == listed_) return;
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
