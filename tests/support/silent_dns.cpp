// Runs one program where no name can be looked up in time: in a network
// namespace of its own with only the loopback up, whose name server
// (127.0.0.1:53, a UDP socket held here) reads every question and answers
// none; /etc/resolv.conf, /etc/nsswitch.conf and /etc/hosts are replaced, in
// a mount namespace of its own, by files that send every name there. Nothing
// can leave the loopback.
//
//     tolvane_silent_dns FOLDER PROGRAM [ARGUMENTS...]
//
// FOLDER receives the replacement files and, at the end, "questions": how
// many questions the name server read. Exits as PROGRAM did; 77, with the
// reason on standard error, when this machine does not allow the namespaces
// or the mounts (not root).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Refused = 77;

[[noreturn]] void refuse(const char* step)
{
    std::fprintf(stderr, "tolvane_silent_dns: %s: %s\n", step, std::strerror(errno));
    std::exit(Refused);
}

bool writeFile(const std::string& path, const char* text)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return false;
    const bool written = std::fputs(text, file) >= 0;
    return std::fclose(file) == 0 && written;
}

void replaceSystemFile(const std::string& folder, const char* name, const char* text)
{
    const std::string ours = folder + "/" + name;
    const std::string system = std::string("/etc/") + name;
    if (!writeFile(ours, text)) refuse(ours.c_str());
    if (::mount(ours.c_str(), system.c_str(), nullptr, MS_BIND, nullptr) != 0) refuse(system.c_str());
}

void loopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (fd < 0 || ::ioctl(fd, SIOCGIFFLAGS, &request) != 0) refuse("lo");
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0) refuse("lo up");
    ::close(fd);
}

int silentNameServer()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        refuse("127.0.0.1:53");
    return fd;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: tolvane_silent_dns FOLDER PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) refuse("unshare");
    // Private propagation: the replaced files are seen by no other process.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) refuse("mount");
    loopbackUp();
    replaceSystemFile(folder, "resolv.conf", "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n");
    replaceSystemFile(folder, "nsswitch.conf", "hosts: files dns\n");
    replaceSystemFile(folder, "hosts", "127.0.0.1 localhost\n::1 localhost\n");
    const int server = silentNameServer();

    const pid_t child = ::fork();
    if (child < 0) refuse("fork");
    if (child == 0) {
        ::execv(argv[2], argv + 2);
        std::fprintf(stderr, "tolvane_silent_dns: %s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }
    int questions = 0;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        pollfd ready{server, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0) continue;
        char question[512];
        while (::recv(server, question, sizeof question, 0) >= 0) ++questions;
    }
    writeFile(folder + "/questions", std::to_string(questions).c_str());
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}
