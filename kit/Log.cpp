/*
 * Turns log calls into entries and passes each one to every registered sink. write(level,
 * prettyFunction, line, message) stamps the current time and reduces the compiler's function
 * signature to a qualified name with qualifiedName. It then hands the Entry to write(Entry), which
 * calls each sink in turn while holding the registry mutex. Each sink formats the entry itself:
 * the console sink prints level, location and message. The rotating file sink adds a timestamp and
 * moves to a new file name when the entry's local day changes, and the memory sink keeps copies
 * for later reading.
 */
#include "kit/Log.h"

#include <algorithm>
#include <ctime>
#include <iostream>
#include <system_error>

namespace kit::log {

namespace {

std::tm localTime(std::chrono::system_clock::time_point t) {
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    // localtime_r is the POSIX form that fills the caller's struct, so concurrent calls do not
    // share a static buffer.
    localtime_r(&secs, &tm);
    return tm;
}

std::string formatTime(std::chrono::system_clock::time_point t, const char* pattern) {
    std::tm tm = localTime(t);
    char buffer[512];
    // strftime returns 0 when the result does not fit in 512 bytes, so an over-long pattern yields
    // an empty string rather than a truncated one.
    size_t n = std::strftime(buffer, sizeof buffer, pattern, &tm);
    return std::string(buffer, n);
}

int localDay(std::chrono::system_clock::time_point t) {
    std::tm tm = localTime(t);
    // Gives year*10000 + month*100 + day, a distinct number for each local calendar day;
    // RotatingFileSink only compares it for equality.
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

std::string location(const Entry& e) {
    // Produces "function[line]", the location shared by file and console lines.
    return e.function + "[" + std::to_string(e.line) + "]";
}

bool isIdentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isOperatorChar(char c) {
    return std::string_view("+-*/%^&|~!=<>,").find(c) != std::string_view::npos;
}

// Index just past the bracket group that opens at `open`, or npos when it is not closed.
size_t skipGroup(std::string_view s, size_t open) {
    int depth = 0;
    for (size_t i = open; i < s.size(); ++i) {
        char c = s[i];
        // `open` must index an opening bracket, and all four kinds count together. For example,
        // skipGroup("f(a[1])", 1) reaches depth 2 at '[' and 0 at ')', and returns 7.
        if (c == '(' || c == '[' || c == '{' || c == '<') ++depth;
        if (c == ')' || c == ']' || c == '}' || c == '>') {
            if (--depth == 0) return i + 1;
        }
    }
    return std::string_view::npos;
}

// Index just past the operator's symbol of "operator…" that starts at `i`.
size_t skipOperator(std::string_view s, size_t i) {
    // `i` must index the word "operator", whose eight letters are skipped.
    i += 8;  // "operator"
    while (i < s.size() && s[i] == ' ') ++i;
    // Call and subscript operators are bracket pairs that would otherwise be read as a parameter
    // list or a group.
    if (s.substr(i, 2) == "()" || s.substr(i, 2) == "[]") return i + 2;
    if (i < s.size() && isOperatorChar(s[i])) {
        while (i < s.size() && isOperatorChar(s[i])) ++i;
        return i;
    }
    // new, delete (maybe with []), a literal suffix or a conversion type: up to the parameter list.
    while (i < s.size() && s[i] != '(') {
        if (s[i] == '<' || s[i] == '[') {
            // Skipping template arguments and brackets whole keeps a '(' inside them from being
            // taken for the parameter list.
            size_t end = skipGroup(s, i);
            if (end == std::string_view::npos) return s.size();
            i = end;
        } else {
            ++i;
        }
    }
    return i;
}

// Index past the cv-, ref- and other qualifiers that may follow a parameter list (" const &").
size_t skipQualifiers(std::string_view s, size_t i) {
    while (i < s.size()) {
        if (s[i] == ' ' || s[i] == '&') {
            ++i;
            continue;
        }
        bool matched = false;
        // A word counts only when no identifier character follows, so "constexpr" does not match
        // "const".
        for (std::string_view word : {"const", "volatile", "mutable", "noexcept"}) {
            if (s.substr(i).starts_with(word) &&
                (i + word.size() == s.size() || !isIdentChar(s[i + word.size()]))) {
                i += word.size();
                matched = true;
                break;
            }
        }
        if (!matched) break;
    }
    return i;
}

// "<lambda(int)>" → "<lambda>".
std::string shortenLambdas(std::string name) {
    size_t pos = 0;
    while ((pos = name.find("<lambda(", pos)) != std::string::npos) {
        // `open` indexes the '(' after "<lambda". For "<lambda(int)>", "(int)" is erased, and the
        // search resumes there for further lambdas.
        size_t open = pos + 7;
        size_t end = skipGroup(name, open);
        if (end == std::string::npos) break;
        name.erase(open, end - open);
        pos = open;
    }
    return name;
}

}  // namespace

std::string_view levelText(Level level) {
    switch (level) {
        case Level::Verbose:
            // Every label is nine characters wide, so the text after it lines up in columns.
            return "|verbose|";
        case Level::Debug:
            return "|debug  |";
        case Level::Info:
            return "|info   |";
        case Level::Warning:
            return "|warning|";
        case Level::Error:
            return "|error  |";
        case Level::Fatal:
            return "|fatal  |";
    }
    return "|       |";
}

std::string fileLine(const Entry& e) {
    std::string line(levelText(e.level));
    line += ' ';
    line += formatTime(e.time, "%Y-%m-%d.%H:%M:%S");  // what "%Y-%m-%d.%X" gives, in any locale
    line += ' ';
    line += location(e);
    line += ' ';
    line += e.message;
    return line;
}

std::string consoleLine(const Entry& e) {
    std::string line(levelText(e.level));
    line += ' ';
    line += location(e);
    line += ' ';
    line += e.message;
    return line;
}

// Example: "void ns::f(int) const" yields nameStart after "void ", and the '(' is followed by no
// "::", so the name ends there: "ns::f".
std::string qualifiedName(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // Template notes at the end: " [with T = int]" (gcc) or " [T = int]" (clang).
    if (!s.empty() && s.back() == ']') {
        int depth = 0;
        for (size_t i = s.size(); i-- > 0;) {
            if (s[i] == ']') ++depth;
            if (s[i] == '[' && --depth == 0) {
                // Drops the bracketed note together with the space before it.
                if (i > 0 && s[i - 1] == ' ') s = s.substr(0, i - 1);
                break;
            }
        }
    }

    size_t nameStart = 0;
    size_t nameEnd = s.size();
    std::vector<std::pair<size_t, size_t>> cuts;  // parameter lists of enclosing functions
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        bool wordStart = i == 0 || !isIdentChar(s[i - 1]);
        // Requiring a word start keeps identifiers such as "myoperator" from being read as an
        // operator.
        if (wordStart && s.substr(i, 8) == "operator" && (i + 8 == s.size() || !isIdentChar(s[i + 8]))) {
            i = skipOperator(s, i);
        } else if (c == '(') {
            size_t end = skipGroup(s, i);
            if (end == std::string_view::npos) break;
            std::string_view inner = s.substr(i + 1);
            // `inner` begins just after the '(' being examined.
            if (inner.starts_with("anonymous") || inner.starts_with("lambda")) {
                i = end;  // "(anonymous namespace)", "(lambda at …)": part of the name
            } else if (size_t after = skipQualifiers(s, end); s.substr(after, 2) == "::") {
                cuts.emplace_back(i, after);  // "f() const::<lambda()>": the enclosing function's parameters
                i = after;
            } else {
                nameEnd = i;
                break;
            }
        } else if (c == '<' || c == '[' || c == '{') {
            size_t end = skipGroup(s, i);
            if (end == std::string_view::npos) break;
            i = end;
        } else if (c == ' ') {
            // Only qualifiers remain after this space, so the name ends here instead of restarting
            // after it.
            if (skipQualifiers(s, i) == s.size()) {  // "<lambda()> mutable": qualifiers end the name
                nameEnd = i;
                break;
            }
            nameStart = ++i;  // whatever came before was the return type or a specifier
        } else {
            ++i;
        }
    }

    std::string name;
    size_t from = nameStart;
    // Cuts before the chosen name start belong to a return type and are ignored. Example:
    // "ns::f(int)::<lambda()>" has the cut "(int)" removed, giving "ns::f::<lambda()>", then
    // "ns::f::<lambda>".
    for (auto [cutBegin, cutEnd] : cuts) {
        if (cutBegin < from) continue;
        name.append(s.substr(from, cutBegin - from));
        from = cutEnd;
    }
    if (from < nameEnd) name.append(s.substr(from, nameEnd - from));
    while (!name.empty() && (name.front() == '*' || name.front() == '&')) name.erase(0, 1);
    // When nothing is left, the trimmed input is returned as it is.
    if (name.empty()) return std::string(s);
    return shortenLambdas(std::move(name));
}

ConsoleSink::ConsoleSink() : out_(&std::clog) {}
ConsoleSink::ConsoleSink(std::ostream& out) : out_(&out) {}

void ConsoleSink::write(const Entry& e) {
    *out_ << consoleLine(e) << '\n';
    // Flushing after each entry keeps the output current even when the process stops abruptly.
    out_->flush();
}

RotatingFileSink::RotatingFileSink(std::filesystem::path folder, std::string pattern)
    : RotatingFileSink(std::move(folder), std::move(pattern),
                       [] { return std::chrono::system_clock::now(); }) {}

RotatingFileSink::RotatingFileSink(std::filesystem::path folder, std::string pattern, Now now)
    : folder_(std::move(folder)), pattern_(std::move(pattern)) {
    // Only the name and day are set here; the file is opened on the first write.
    rename(now());
}

void RotatingFileSink::rename(std::chrono::system_clock::time_point t) {
    // The pattern is a strftime pattern applied to `t`, so the file name can carry the day's date
    // fields.
    name_ = formatTime(t, pattern_.c_str());
    day_ = localDay(t);
    file_.close();
    // Clearing the failure flag lets a new day try again after an open failed.
    failed_ = false;
}

void RotatingFileSink::write(const Entry& e) {
    // The entry's own time decides the day, so entries are filed by when they were made.
    if (localDay(e.time) != day_) rename(e.time);
    if (failed_) return;
    if (!file_.is_open()) {
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        // Appending keeps earlier entries when the same name is reopened; binary mode writes '\n'
        // unchanged.
        if (!ec) file_.open(folder_ / name_, std::ios::out | std::ios::app | std::ios::binary);
        if (ec || !file_.is_open()) {
            failed_ = true;  // retried with the next file name
            return;
        }
    }
    file_ << fileLine(e) << '\n';
    file_.flush();
    file_.clear();  // a failed write (disk full) must not stop the entries that follow
}

void MemorySink::write(const Entry& e) {
    // Readers of entries() do not hold the registry lock, so this sink keeps its own.
    std::lock_guard lock(mutex_);
    entries_.push_back(e);
}

std::vector<Entry> MemorySink::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> MemorySink::messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) out.push_back(e.message);
    return out;
}

void MemorySink::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

namespace {

struct Registry {
    std::mutex mutex;
    std::shared_ptr<Sink> console = std::make_shared<ConsoleSink>();
    // The console sink starts registered. removeSink(consoleSink()) silences it, and the `console`
    // pointer keeps it available to add again.
    std::vector<std::shared_ptr<Sink>> sinks{console};
};

// Never destroyed, so that threads and static destructors may log until the very end.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

void addSink(std::shared_ptr<Sink> sink) {
    if (!sink) return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // A sink already present is not added again, so each entry reaches it once.
    if (std::find(r.sinks.begin(), r.sinks.end(), sink) == r.sinks.end()) r.sinks.push_back(std::move(sink));
}

void removeSink(const std::shared_ptr<Sink>& sink) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase(r.sinks, sink);
}

std::shared_ptr<Sink> consoleSink() {
    return registry().console;
}

void write(const Entry& e) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Sinks run under the registry mutex, so a sink must not log through write. The mutex is not
    // recursive, and doing so would deadlock.
    for (const auto& sink : r.sinks) sink->write(e);
}

void write(Level level, const char* prettyFunction, int line, std::string message) {
    Entry e;
    e.level = level;
    e.time = std::chrono::system_clock::now();
    // A null signature becomes an empty string before parsing.
    e.function = qualifiedName(prettyFunction ? prettyFunction : "");
    e.line = line;
    e.message = std::move(message);
    write(e);
}

}  // namespace kit::log
