// Starts a program and prints the milliseconds from its exec to the moment
// its window whose title starts with TITLE is mapped on the X server of $DISPLAY, then ends it.
// Only the started program's own windows count (by _NET_WM_PID), so other
// programs may show windows on the same server meanwhile.
//
//   bench_startup_probe TITLE PROGRAM [ARGUMENTS...]
//
// Exit 1 when the program ended or did not show the window within 20 s.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Interns NAME with one round trip. When the request fails the result is XCB_ATOM_NONE, and
// property reads with it then come back empty.
xcb_atom_t atom(xcb_connection_t* x, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// Reads at most 256 four-byte units of the property as raw bytes; an error, a missing property or
// a mismatched TYPE each give an empty string.
std::string property(xcb_connection_t* x, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, name, type, 0, 256), nullptr);
    std::string value;
    if (reply) value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                            std::size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    return value;
}

// Reaps the killed child so it does not remain a zombie.
void stop(pid_t child)
{
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "pemakaian: %s JUDUL PROGRAM [ARGUMEN...]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "bench_startup_probe: tidak tersambung ke server X \"%s\"\n", std::getenv("DISPLAY"));
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    // SubstructureNotify on the first screen's root reports each top-level window mapped there;
    // the mask is flushed before the fork, so no map by the child is missed.
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &events);
    const xcb_atom_t netWmName = atom(x, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(x, "UTF8_STRING");
    const xcb_atom_t netWmPid = atom(x, "_NET_WM_PID");
    xcb_flush(x);

    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    // In the child: exit status 127 when exec fails, and _Exit skips atexit handlers and the stdio
    // buffers copied from the parent.
    if (child == 0) {
        ::execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        std::_Exit(127);
    }
    const Clock::time_point deadline = start + std::chrono::seconds(20);
    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    while (Clock::now() < deadline) {
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (!event) {
            // Nothing is queued: a child that has already ended stops the wait; otherwise the loop
            // sleeps until the socket is readable or 50 ms pass.
            if (::waitpid(child, nullptr, WNOHANG) == child) break;
            ::poll(&fd, 1, 50);
            continue;
        }
        // Timed on reading the event, so fork, exec and waiting count but the property queries
        // below do not.
        const Clock::time_point seen = Clock::now();
        // The top bit of response_type marks events sent with SendEvent; masking it off treats
        // those like MapNotify events from the server.
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
        std::free(event);
        // A missing or wrongly sized _NET_WM_PID leaves value 0, which is never a forked child's
        // pid.
        const auto ownedByChild = [&] {
            const std::string pid = property(x, window, netWmPid, XCB_ATOM_CARDINAL);
            std::uint32_t value = 0;
            if (pid.size() == sizeof value) std::memcpy(&value, pid.data(), sizeof value);
            return value == std::uint32_t(child);
        };
        // The pid is checked before the name, and the name only has to start with TITLE, so TITLE
        // Tolvane also matches a window named Tolvane - struk.
        if (mapped && ownedByChild() && property(x, window, netWmName, utf8).starts_with(title)) {
            std::printf("%.1f\n", std::chrono::duration<double, std::milli>(seen - start).count());
            stop(child);
            return 0;
        }
    }
    std::fprintf(stderr, "bench_startup_probe: jendela \"%s\" tidak tampil\n", title.c_str());
    stop(child);
    return 1;
}
