#pragma once
// The kit's logger: entries with a level, a time, the writing function's qualified name and its source
// line go to a list of sinks. A console sink is there from the start; the program adds a rotating file
// sink. Any thread may log; whole entries are written under one lock, so lines never interleave.
//
// Sinks are called while that lock is held: a sink must not log itself.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kit::log {

enum class Level { Verbose, Debug, Info, Warning, Error, Fatal };

struct Entry {
    Level level = Level::Info;
    std::chrono::system_clock::time_point time;
    std::string function;  // qualified name, e.g. "bw::Filesystem::setDirectories"
    int line = 0;
    std::string message;
};

// "|info   |" and so on: nine characters.
std::string_view levelText(Level);

// "|info   | 2021-03-05.14:07:09 bw::Filesystem::setDirectories[12] message" (local time, no line end).
std::string fileLine(const Entry&);
// The same without the time stamp: "|info   | bw::Filesystem::setDirectories[12] message".
std::string consoleLine(const Entry&);

// Cuts the return type, the parameter lists and template notes out of a compiler's pretty function
// name: "static void bw::Developer::load(int) [with T = int]" gives "bw::Developer::load".
std::string qualifiedName(std::string_view prettyFunction);

class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(const Entry&) = 0;
};

// Writes consoleLine + "\n" to a stream (standard error by default), flushed per entry.
class ConsoleSink : public Sink {
public:
    ConsoleSink();
    explicit ConsoleSink(std::ostream& out);
    void write(const Entry&) override;

private:
    std::ostream* out_;
};

// Appends fileLine + "\n" to a file in `folder` named by the strftime `pattern` (local time), e.g.
// "Showcraft.%Y.%m.%d-%H.%M-%S.log". The name is computed when the sink is created; the folder (with
// its parents) is created and the file opened at the first entry; an existing file of that name is
// continued. When an entry's local date differs from the date the name was made for, the name is
// computed again from that entry's time and the entries go on in the new file. When the folder or the
// file cannot be made, entries are dropped (the console sink still has them); nothing is thrown, and the
// next file name (after a date change) is tried afresh.
// Takes no lock of its own: the logger calls it under its lock; a test that calls write() directly
// does so from one thread.
class RotatingFileSink : public Sink {
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    RotatingFileSink(std::filesystem::path folder, std::string pattern);
    RotatingFileSink(std::filesystem::path folder, std::string pattern, Now now);  // clock for tests
    void write(const Entry&) override;

    // The file the next entry of the current date goes to.
    std::filesystem::path currentPath() const { return folder_ / name_; }

private:
    void rename(std::chrono::system_clock::time_point);

    std::filesystem::path folder_;
    std::string pattern_;
    std::string name_;
    int day_ = 0;  // local year * 10000 + month * 100 + day the name was made for
    std::ofstream file_;
    bool failed_ = false;
};

// Keeps entries in memory; for tests that check what was logged.
class MemorySink : public Sink {
public:
    void write(const Entry&) override;
    std::vector<Entry> entries() const;
    std::vector<std::string> messages() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

void addSink(std::shared_ptr<Sink>);
void removeSink(const std::shared_ptr<Sink>&);
// The console sink that is installed at start (remove it to keep a test's output quiet).
std::shared_ptr<Sink> consoleSink();

// Adds a sink for the lifetime of the object.
class ScopedSink {
public:
    explicit ScopedSink(std::shared_ptr<Sink> sink) : sink_(std::move(sink)) { addSink(sink_); }
    ~ScopedSink() { removeSink(sink_); }
    ScopedSink(const ScopedSink&) = delete;
    ScopedSink& operator=(const ScopedSink&) = delete;

private:
    std::shared_ptr<Sink> sink_;
};

// Stamps the entry with the current time and the qualified name, then hands it to every sink.
void write(Level, const char* prettyFunction, int line, std::string message);
// Hands a ready entry to every sink.
void write(const Entry&);

}  // namespace kit::log

#define KIT_LOG_AT(level, x)                                                                       \
    do {                                                                                           \
        std::ostringstream kitLogStream_;                                                          \
        kitLogStream_ << x;                                                                        \
        ::kit::log::write((level), __PRETTY_FUNCTION__, __LINE__, std::move(kitLogStream_).str()); \
    } while (false)

#define KIT_LOG_VERBOSE(x) KIT_LOG_AT(::kit::log::Level::Verbose, x)
#define KIT_LOG_DEBUG(x) KIT_LOG_AT(::kit::log::Level::Debug, x)
#define KIT_LOG_INFO(x) KIT_LOG_AT(::kit::log::Level::Info, x)
#define KIT_LOG_WARNING(x) KIT_LOG_AT(::kit::log::Level::Warning, x)
#define KIT_LOG_ERROR(x) KIT_LOG_AT(::kit::log::Level::Error, x)
#define KIT_LOG_FATAL(x) KIT_LOG_AT(::kit::log::Level::Fatal, x)
