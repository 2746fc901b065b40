#include "kit/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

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

}  // namespace

Output run(const std::vector<std::string>& argv) {
    Output result;
    if (argv.empty()) return result;

    Args args(argv);
    Fd outRead, outWrite, errRead, errWrite;
    Fd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!makePipe(outRead, outWrite) || !makePipe(errRead, errWrite) || devNull.get() < 0) {
        KIT_LOG_ERROR("Cannot start " << argv[0] << ": " << errnoText(errno));
        return result;
    }

    pid_t pid = ::fork();
    if (pid < 0) {
        KIT_LOG_ERROR("Cannot start " << argv[0] << ": " << errnoText(errno));
        return result;
    }
    if (pid == 0) execChild(args.data(), devNull.get(), outWrite.get(), -1, errWrite.get());

    outWrite.reset();
    errWrite.reset();
    devNull.reset();

    if (int e = readExecError(errRead.get())) {
        waitFor(pid);
        KIT_LOG_ERROR("Cannot start " << argv[0] << ": " << errnoText(e));
        return result;
    }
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

}  // namespace kit::process
