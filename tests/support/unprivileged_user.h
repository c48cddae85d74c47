// Faults that permission bits make, which root passes over: the tests run
// as root, so the part that needs them runs as the unprivileged user nobody.
#pragma once

#include <exception>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr uid_t NobodyId = 65534;

// Runs BODY as nobody in a child process and returns what BODY returned. Not
// as root, BODY runs here and now.
inline std::string asUnprivilegedUser(const std::function<std::string()>& body)
{
    if (::geteuid() != 0) return body();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "(no pipe)";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string result = "(cannot become nobody)";
        if (::setgroups(0, nullptr) == 0 && ::setgid(NobodyId) == 0 && ::setuid(NobodyId) == 0) {
            try {
                result = body();
            } catch (const std::exception& e) {
                result = std::string("(exception) ") + e.what();
            }
        }
        const ssize_t written = ::write(pipeFds[1], result.data(), result.size());
        ::_exit(written == ssize_t(result.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, std::size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}
