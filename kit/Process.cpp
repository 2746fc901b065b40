#include "kit/Process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "kit/Log.h"

namespace kit::process {

namespace {

// The descriptor on which a child reports why exec failed; closed by a successful exec.
constexpr int ERROR_FD = 3;

std::string errnoText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// An argv array for exec, built before fork so that the child only calls async-signal-safe functions.
struct Args {
    explicit Args(const std::vector<std::string>& argv) {
        ptrs.reserve(argv.size() + 1);
        for (const std::string& a : argv) ptrs.push_back(const_cast<char*>(a.c_str()));
        ptrs.push_back(nullptr);
    }
    char** data() { return ptrs.data(); }
    std::vector<char*> ptrs;
};

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Gives the descriptor up without closing it.
    void release() { fd_ = -1; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

bool makePipe(Fd& readEnd, Fd& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return true;
}

// In the child between fork and exec: only async-signal-safe calls. Puts the given descriptors on
// 0, 1 and 2 (a negative one leaves that slot as it is), the exec-error pipe on ERROR_FD, closes every
// other descriptor, restores the default signal state and executes. Never returns.
[[noreturn]] void execChild(char** argv, int in, int out, int err, int errorPipe) {
    // Move the error pipe above the standard slots first, so the dup2 calls below cannot overwrite it.
    int errorFd = ::fcntl(errorPipe, F_DUPFD_CLOEXEC, ERROR_FD + 1);
    if (in >= 0) ::dup2(in, 0);
    if (out >= 0) ::dup2(out, 1);
    if (err >= 0) ::dup2(err, 2);
    if (errorFd >= 0) {
        ::dup2(errorFd, ERROR_FD);
        ::fcntl(ERROR_FD, F_SETFD, FD_CLOEXEC);
    }
    ::close_range(ERROR_FD + 1, ~0U, 0);

    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);

    ::execvp(argv[0], argv);
    int e = errno;
    [[maybe_unused]] ssize_t w = ::write(ERROR_FD, &e, sizeof e);
    ::_exit(127);
}

// Reads the exec-error pipe to its end: 0 when the program was executed, else the errno of the failure.
int readExecError(int fd) {
    int e = 0;
    size_t got = 0;
    auto* p = reinterpret_cast<char*>(&e);
    while (got < sizeof e) {
        ssize_t r = ::read(fd, p + got, sizeof e - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got == sizeof e ? e : 0;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts argv with standard input /dev/null and standard output on a pipe whose read end goes to
// `outRead`; the child's id, or -1 (logged) when it could not be executed.
pid_t startWithOutput(const std::vector<std::string>& argv, Fd& outRead) {
    Args args(argv);
    Fd outWrite, errRead, errWrite;
    Fd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!makePipe(outRead, outWrite) || !makePipe(errRead, errWrite) || devNull.get() < 0) {
        KIT_LOG_ERROR("Cannot start " << argv[0] << ": " << errnoText(errno));
        return -1;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        KIT_LOG_ERROR("Cannot start " << argv[0] << ": " << errnoText(errno));
        return -1;
    }
    if (pid == 0) execChild(args.data(), devNull.get(), outWrite.get(), -1, errWrite.get());

    outWrite.reset();
    errWrite.reset();
    devNull.reset();
    // Only as long as exec takes: the pipe closes when exec succeeds.
    if (int e = readExecError(errRead.get())) {
        waitFor(pid);
        KIT_LOG_ERROR("Cannot start " << argv[0] << ": " << errnoText(e));
        return -1;
    }
    return pid;
}

}  // namespace

Output run(const std::vector<std::string>& argv) {
    Output result;
    if (argv.empty()) return result;

    Fd outRead;
    const pid_t pid = startWithOutput(argv, outRead);
    if (pid < 0) return result;
    result.started = true;

    char buffer[4096];
    for (;;) {
        ssize_t r = ::read(outRead.get(), buffer, sizeof buffer);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        result.out.append(buffer, static_cast<size_t>(r));
    }
    result.exitCode = waitFor(pid);
    return result;
}

namespace {

// The started program and the read end of its standard output, which is non-blocking.
class SpawnedChild : public Child {
public:
    SpawnedChild(pid_t pid, int outFd) : pid_(pid), out_(outFd) {}
    explicit SpawnedChild(Output failed) : result_(std::move(failed)) {}
    ~SpawnedChild() override {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        waitFor(pid_);
    }

    std::optional<Output> poll() override {
        if (pid_ <= 0) return result_;
        char buffer[4096];
        for (;;) {
            ssize_t r = ::read(out_.get(), buffer, sizeof buffer);
            if (r < 0 && errno == EINTR) continue;
            if (r > 0) {
                gathered_.out.append(buffer, static_cast<size_t>(r));
                continue;
            }
            if (r == 0) out_.reset();  // the program closed its output: it ends or has ended
            break;                     // EAGAIN: nothing more for now
        }
        if (out_.get() >= 0) return std::nullopt;
        int status = 0;
        pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == 0) return std::nullopt;
        gathered_.started = true;
        gathered_.exitCode = (done == pid_ && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
        pid_ = 0;
        result_ = std::move(gathered_);
        return result_;
    }

private:
    pid_t pid_ = 0;
    Fd out_;
    Output gathered_;
    std::optional<Output> result_;
};

}  // namespace

std::unique_ptr<Child> spawn(const std::vector<std::string>& argv) {
    if (argv.empty()) return std::make_unique<SpawnedChild>(Output{});
    Fd outRead;
    const pid_t pid = startWithOutput(argv, outRead);
    if (pid < 0) return std::make_unique<SpawnedChild>(Output{});
    ::fcntl(outRead.get(), F_SETFL, ::fcntl(outRead.get(), F_GETFL) | O_NONBLOCK);
    const int fd = outRead.get();
    outRead.release();
    return std::make_unique<SpawnedChild>(pid, fd);
}

bool start(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;

    Args args(argv);
    Fd errRead, errWrite;
    Fd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!makePipe(errRead, errWrite) || devNull.get() < 0) {
        KIT_LOG_ERROR("Cannot start " << argv[0] << ": " << errnoText(errno));
        return false;
    }

    // Fork twice: the middle process ends at once and is reaped here, the program itself is adopted by
    // init and never becomes a zombie of ours.
    pid_t pid = ::fork();
    if (pid < 0) {
        KIT_LOG_ERROR("Cannot start " << argv[0] << ": " << errnoText(errno));
        return false;
    }
    if (pid == 0) {
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild == 0)
            execChild(args.data(), devNull.get(), devNull.get(), devNull.get(), errWrite.get());
        if (grandchild < 0) {
            int e = errno;
            [[maybe_unused]] ssize_t w = ::write(errWrite.get(), &e, sizeof e);
        }
        ::_exit(0);
    }

    errWrite.reset();
    devNull.reset();
    waitFor(pid);
    if (int e = readExecError(errRead.get())) {
        KIT_LOG_ERROR("Cannot start " << argv[0] << ": " << errnoText(e));
        return false;
    }
    return true;
}

int usableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        const int count = CPU_COUNT(&cores);
        if (count > 0) return count;
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace kit::process
