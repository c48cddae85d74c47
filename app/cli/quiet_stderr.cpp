/*
 * Implements QuietStandardError. The constructor keeps a duplicate of the caller's standard error,
 * points descriptor 2 at an anonymous memory file (or at /dev/null when none can be made), sends
 * sanitizer reports to the duplicate, and installs a one-shot SIGABRT handler. The destructor
 * restores the handler, descriptor 2 and the sanitizer target. The two descriptors are kept in
 * atomics so that the abort handler and writeToCaller can read them at any moment.
 */
#include "quiet_stderr.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <sys/mman.h>
#include <unistd.h>

// Present only in a sanitizer build; where it is, reports go to the given fd.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace {

// Both hold -1 whenever no QuietStandardError is active.
std::atomic<int> callerStderr{-1};
std::atomic<int> keptAside{-1};
struct sigaction previousAbort {};

void reportSanitizerFindingsTo(int fd)
{
    if (__sanitizer_set_report_fd) __sanitizer_set_report_fd(reinterpret_cast<void*>(std::intptr_t(fd)));
}

void writeAll(int fd, const char* data, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t written = ::write(fd, data + done, size - done);
        // An error or a zero-byte write ends the loop silently; inside a signal handler there is
        // nowhere to report it.
        if (written <= 0) return;
        done += std::size_t(written);
    }
}

// Async-signal-safe: only pread and write.
void passOnKeptAside()
{
    const int from = keptAside.load(), to = callerStderr.load();
    if (from < 0 || to < 0) return;
    char buffer[4096];
    off_t offset = 0;
    // pread reads from offset 0 without moving the file offset that descriptor 2 shares. Over
    // /dev/null nothing is read and nothing is passed on.
    for (ssize_t n; (n = ::pread(from, buffer, sizeof buffer, offset)) > 0; offset += n)
        writeAll(to, buffer, std::size_t(n));
}

// Installed with SA_RESETHAND: the raised signal, delivered when this
// handler returns, ends the program as the abort meant to.
void onAbort(int signal)
{
    passOnKeptAside();
    ::raise(signal);
}

}  // namespace

QuietStandardError::QuietStandardError()
{
    // F_DUPFD_CLOEXEC with a minimum of 3 keeps the copy out of descriptors 0–2 and out of any
    // program started by exec.
    const int caller = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (caller < 0) return;  // no standard error to keep clean
    int aside = ::memfd_create("tolvane-cli-stderr", MFD_CLOEXEC);
    if (aside < 0) aside = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (aside < 0) {
        ::close(caller);
        return;
    }
    // Buffered output is flushed before the dup2, so text written earlier still reaches the
    // caller.
    std::fflush(stderr);
    std::cerr.flush();
    callerStderr = caller;
    keptAside = aside;
    ::dup2(aside, STDERR_FILENO);
    reportSanitizerFindingsTo(caller);

    struct sigaction onAbortAction {};
    onAbortAction.sa_handler = onAbort;
    onAbortAction.sa_flags = SA_RESETHAND;
    sigemptyset(&onAbortAction.sa_mask);
    ::sigaction(SIGABRT, &onAbortAction, &previousAbort);
}

QuietStandardError::~QuietStandardError()
{
    // Both descriptors are swapped to -1 before they are closed, so the abort handler and
    // writeToCaller stop using them first.
    const int caller = callerStderr.exchange(-1);
    const int aside = keptAside.exchange(-1);
    if (caller < 0) return;
    std::fflush(stderr);
    std::cerr.flush();
    ::sigaction(SIGABRT, &previousAbort, nullptr);
    ::dup2(caller, STDERR_FILENO);
    reportSanitizerFindingsTo(STDERR_FILENO);
    ::close(aside);
    ::close(caller);
}

void writeToCaller(std::string_view text)
{
    const int caller = callerStderr.load();
    writeAll(caller >= 0 ? caller : STDERR_FILENO, text.data(), text.size());
}
