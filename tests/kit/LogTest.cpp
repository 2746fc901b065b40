/*
 * Tests the kit logging facility: the file and console line layouts, cutting a
 * `__PRETTY_FUNCTION__` string down to a qualified name, the `KIT_LOG_*` macros, whole lines under
 * concurrent logging, and a rotating file sink. Logging tests first silence the console with
 * QuietConsole, attach a sink with ScopedSink, log through the macros, and then inspect what that
 * sink received. RotatingFileSink takes a clock callback, so file names and day rollover follow
 * fixed times instead of the real clock.
 */
#include "kit/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <sstream>
#include <thread>

#include "kit/Files.h"
#include "support/TempDir.h"

namespace klog = kit::log;
using std::chrono::system_clock;

namespace {

// Expected strings print local time, so the time point is built from local calendar fields through
// mktime; tm_isdst = -1 lets mktime pick daylight saving itself, so 2021-03-05 14:07:09 always
// prints back as "2021-03-05.14:07:09" whatever the zone.
system_clock::time_point localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&tm));
}

klog::Entry entry(klog::Level level, system_clock::time_point time, std::string message) {
    return klog::Entry{level, time, "bw::Filesystem::setDirectories", 12, std::move(message)};
}

// Keeps the console quiet while a test logs a lot.
class QuietConsole {
public:
    // The console sink is detached on construction and reattached on destruction, so the quiet
    // lasts exactly as long as this object's scope.
    QuietConsole() { klog::removeSink(klog::consoleSink()); }
    ~QuietConsole() { klog::addSink(klog::consoleSink()); }
};

// Exercises the name cutting on what the compiler really produces.
namespace sample {
// Each member asks for its own name from the compiler's real string: a constructor, a static
// member with nested template parameters, two operators, a member template and a lambda inside a
// member.
struct Widget {
    Widget() { name = kit::log::qualifiedName(__PRETTY_FUNCTION__); }
    static std::string member(int, const std::vector<std::pair<int, int>>&) {
        return kit::log::qualifiedName(__PRETTY_FUNCTION__);
    }
    bool operator<(const Widget&) const {
        // operator< must return bool, so the name goes into the mutable field, which this const
        // method may still write.
        last = kit::log::qualifiedName(__PRETTY_FUNCTION__);
        return false;
    }
    std::string operator()() const { return kit::log::qualifiedName(__PRETTY_FUNCTION__); }
    template <class T>
    static std::string generic(T) {
        return kit::log::qualifiedName(__PRETTY_FUNCTION__);
    }
    std::string inLambda() const {
        // The lambda's string names its enclosing function, so the expected result ends in
        // "inLambda::<lambda>".
        return [] { return kit::log::qualifiedName(__PRETTY_FUNCTION__); }();
    }
    std::string name;
    mutable std::string last;
};
}  // namespace sample

std::string freeInAnonymousNamespace() {
    return kit::log::qualifiedName(__PRETTY_FUNCTION__);
}

}  // namespace

// A file line is the level padded between bars, the local time as "YYYY-MM-DD.HH:MM:SS",
// function[line] and the message; a console line is the same without the time. A newline inside a
// message is kept as it is.
TEST(Log, FileLineAndConsoleLineLayout) {
    auto t = localTime(2021, 3, 5, 14, 7, 9);
    EXPECT_EQ(
        klog::fileLine(entry(klog::Level::Info, t, "tmpDir: \n|       | /tmp/BWXa")),
        "|info   | 2021-03-05.14:07:09 bw::Filesystem::setDirectories[12] tmpDir: \n|       | /tmp/BWXa");
    EXPECT_EQ(klog::consoleLine(entry(klog::Level::Error, t, "Remove tmp")),
              "|error  | bw::Filesystem::setDirectories[12] Remove tmp");

    const std::pair<klog::Level, const char*> levels[] = {
        {klog::Level::Verbose, "|verbose|"}, {klog::Level::Debug, "|debug  |"},
        {klog::Level::Info, "|info   |"},    {klog::Level::Warning, "|warning|"},
        {klog::Level::Error, "|error  |"},   {klog::Level::Fatal, "|fatal  |"},
    };
    // The first 10 characters are the bar, the 7-character level field, the closing bar and one
    // space (1 + 7 + 1 + 1).
    for (auto [level, text] : levels)
        EXPECT_EQ(klog::fileLine(entry(level, t, "m")).substr(0, 10), text + std::string(" "));
}

TEST(Log, QualifiedNameCutsReturnTypeAndParameters) {
    // Return types, static and virtual, parameter lists, trailing const and template brackets are
    // cut away; operators keep their symbol, including () and []; a lambda's parameters shrink to
    // "<lambda>". Text without parentheses keeps its last word, so "no parameter list" gives
    // "list", and empty text gives empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"void bw::Filesystem::setDirectories()", "bw::Filesystem::setDirectories"},
        {"bw::Filesystem::Filesystem()", "bw::Filesystem::Filesystem"},
        {"static void bw::Developer::loadDeveloperConfig()", "bw::Developer::loadDeveloperConfig"},
        {"virtual void BwShowcraft3App::makeLog()", "BwShowcraft3App::makeLog"},
        {"int main(int, char**)", "main"},
        {"const char* bw::utils::name(int) const", "bw::utils::name"},
        {"std::map<int, std::function<void(int)> > bw::f(std::pair<int, int>)", "bw::f"},
        {"T bw::Cache<T>::get(int) [with T = std::vector<int>]", "bw::Cache<T>::get"},
        {"T bw::Cache<T>::get(int) [T = int]", "bw::Cache<T>::get"},
        {"bool bw::Time::operator<(const bw::Time&) const", "bw::Time::operator<"},
        {"bool bw::Time::operator<=>(const bw::Time&) const", "bw::Time::operator<=>"},
        {"bw::Time& bw::Time::operator=(const bw::Time&)", "bw::Time::operator="},
        {"void bw::Cursor::operator()(int)", "bw::Cursor::operator()"},
        {"int bw::Grid::operator[](int) const", "bw::Grid::operator[]"},
        {"bw::Time::operator bool() const", "bw::Time::operator bool"},
        {"void* operator new(std::size_t)", "operator new"},
        {"void {anonymous}::helper()", "{anonymous}::helper"},
        {"void (anonymous namespace)::helper()", "(anonymous namespace)::helper"},
        {"bw::App::setup()::<lambda(int)>", "bw::App::setup::<lambda>"},
        {"bw::App::draw() const &::<lambda()> mutable", "bw::App::draw::<lambda>"},
        {"auto bw::App::setup()::(anonymous class)::operator()() const",
         "bw::App::setup::(anonymous class)::operator()"},
        {"no parameter list", "list"},
        {"", ""},
    };
    for (auto [pretty, expected] : cases) EXPECT_EQ(klog::qualifiedName(pretty), expected) << pretty;
}

TEST(Log, QualifiedNameOfRealFunctions) {
    sample::Widget w;
    // Every expected name starts with "{anonymous}" because sample sits inside the unnamed
    // namespace.
    EXPECT_EQ(w.name, "{anonymous}::sample::Widget::Widget");
    EXPECT_EQ(sample::Widget::member(1, {}), "{anonymous}::sample::Widget::member");
    (void)(w < w);
    EXPECT_EQ(w.last, "{anonymous}::sample::Widget::operator<");
    EXPECT_EQ(w(), "{anonymous}::sample::Widget::operator()");
    EXPECT_EQ(sample::Widget::generic(1.5), "{anonymous}::sample::Widget::generic");
    EXPECT_EQ(w.inLambda(), "{anonymous}::sample::Widget::inLambda::<lambda>");
    EXPECT_EQ(freeInAnonymousNamespace(), "{anonymous}::freeInAnonymousNamespace");
}

TEST(Log, MacroStampsFunctionLineAndLevel) {
    QuietConsole quiet;
    auto sink = std::make_shared<klog::MemorySink>();
    klog::ScopedSink scoped(sink);
    auto before = system_clock::now();
    // The macro must stay on the very next line, or the recorded line no longer matches.
    int expectedLine = __LINE__ + 1;
    KIT_LOG_WARNING("Start time: " << 1.5 << " sek");
    KIT_LOG_INFO("second");

    auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, klog::Level::Warning);
    EXPECT_EQ(entries[0].message, "Start time: 1.5 sek");
    EXPECT_EQ(entries[0].line, expectedLine);
    // TEST wraps the body in a generated class, so the recorded function is its TestBody.
    EXPECT_EQ(entries[0].function, "Log_MacroStampsFunctionLineAndLevel_Test::TestBody");
    EXPECT_GE(entries[0].time, before);
    EXPECT_EQ(sink->messages()[1], "second");
}

TEST(Log, WholeEntriesFromManyThreads) {
    QuietConsole quiet;
    std::ostringstream out;  // not thread-safe by itself: only the logger's lock keeps lines whole
    auto sink = std::make_shared<klog::ConsoleSink>(out);
    klog::ScopedSink scoped(sink);
    constexpr int THREADS = 6, ENTRIES = 300;
    {
        // Each jthread joins when the vector leaves this block, so every entry is written before
        // out.str() is read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < THREADS; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < ENTRIES; ++i)
                    KIT_LOG_INFO("[thread: " << t << "] entry " << i << " of a line");
            });
    }
    // Every line is one whole entry, and each thread's entries come in the order it wrote them.
    std::istringstream lines(out.str());
    std::string line, location;
    std::vector<int> next(THREADS, 0);
    int count = 0;
    while (std::getline(lines, line)) {
        size_t cut = line.find(" [thread: ");
        ASSERT_NE(cut, std::string::npos) << line;
        // The prefix before " [thread: " is the same for every entry, so the first line's prefix
        // is kept as the pattern for all others.
        if (location.empty()) location = line.substr(0, cut);
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str() + cut, " [thread: %d] entry %d", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < THREADS) << line;
        // Matching the whole line catches interleaved fragments, and next[t] makes thread t's
        // entries appear as 0, 1, 2… in order.
        ASSERT_EQ(line, location + " [thread: " + std::to_string(t) + "] entry " + std::to_string(next[t]++) +
                            " of a line");
        ++count;
    }
    EXPECT_TRUE(location.starts_with("|info   | ")) << location;
    // 6 threads × 300 entries = 1800 lines, so no entry was lost or merged with another.
    EXPECT_EQ(count, THREADS * ENTRIES);
}

TEST(Log, RotatingFileSinkNamesFilesByTimeAndDate) {
    bw::test::TempDir tmp;
    auto folder = tmp / "AppData" / "Local" / "logs";
    auto start = localTime(2021, 3, 5, 23, 59, 58);
    // The clock returns start, so the first file name is formatted from 23:59:58.
    klog::RotatingFileSink sink(folder, "Showcraft.%Y.%m.%d-%H.%M-%S.log", [&] { return start; });
    EXPECT_EQ(sink.currentPath(), folder / "Showcraft.2021.03.05-23.59-58.log");
    EXPECT_FALSE(std::filesystem::exists(folder));  // created by the first entry, not before

    sink.write(entry(klog::Level::Info, start + std::chrono::seconds(1), "Logging begin"));
    // Both entries fall on March 5, so they share the first file.
    sink.write(entry(klog::Level::Info, start + std::chrono::seconds(1), "same day"));
    auto afterMidnight = localTime(2021, 3, 6, 0, 0, 3);
    // The first entry dated March 6 opens a new file named after that entry's time, 00.00-03.
    sink.write(entry(klog::Level::Info, afterMidnight, "next day"));

    EXPECT_EQ(kit::readFile(folder / "Showcraft.2021.03.05-23.59-58.log"),
              "|info   | 2021-03-05.23:59:59 bw::Filesystem::setDirectories[12] Logging begin\n"
              "|info   | 2021-03-05.23:59:59 bw::Filesystem::setDirectories[12] same day\n");
    EXPECT_EQ(sink.currentPath(), folder / "Showcraft.2021.03.06-00.00-03.log");
    EXPECT_EQ(kit::readFile(sink.currentPath()),
              "|info   | 2021-03-06.00:00:03 bw::Filesystem::setDirectories[12] next day\n");

    // A second sink with the same name continues the file.
    klog::RotatingFileSink again(folder, "Showcraft.%Y.%m.%d-%H.%M-%S.log", [&] { return afterMidnight; });
    // The second sink finds the existing file and appends to it; the earlier line is still there
    // afterwards.
    again.write(entry(klog::Level::Error, afterMidnight, "second run"));
    EXPECT_EQ(kit::readFile(sink.currentPath()),
              "|info   | 2021-03-06.00:00:03 bw::Filesystem::setDirectories[12] next day\n"
              "|error  | 2021-03-06.00:00:03 bw::Filesystem::setDirectories[12] second run\n");
}

TEST(Log, RotatingFileSinkWithoutFolderDropsEntriesQuietly) {
    bw::test::TempDir tmp;
    // A plain file where the folder should go makes creating the folder fail.
    kit::writeFile(tmp / "blocker", "a file where the folder should be");
    auto day1 = localTime(2022, 7, 1, 12, 0, 0);
    klog::RotatingFileSink sink(tmp / "blocker" / "logs", "x.%Y%m%d.log", [&] { return day1; });
    // A failed write is dropped without an exception, each time it is tried.
    EXPECT_NO_THROW(sink.write(entry(klog::Level::Info, day1, "lost")));
    EXPECT_NO_THROW(sink.write(entry(klog::Level::Info, day1, "lost too")));
    EXPECT_FALSE(std::filesystem::exists(tmp / "blocker" / "logs"));

    // Through the logger too: the other sinks still get the entry.
    QuietConsole quiet;
    auto memory = std::make_shared<klog::MemorySink>();
    klog::ScopedSink file(std::make_shared<klog::RotatingFileSink>(tmp / "blocker" / "logs", "y.log"));
    klog::ScopedSink scoped(memory);
    // The file sink's failure does not stop the entry from reaching the memory sink.
    EXPECT_NO_THROW(KIT_LOG_ERROR("still here"));
    EXPECT_EQ(memory->messages(), std::vector<std::string>{"still here"});
}
