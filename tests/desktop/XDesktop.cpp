#include "XDesktop.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ZylTest {

namespace {

bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Runs `argv` in a child whose output goes nowhere; `keepFd` stays open in
// it (the pipe Xvfb writes its display number to).
pid_t Spawn(const char* const argv[], int keepFd = -1)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd)
            close(fd);
    execvp(argv[0], const_cast<char* const*>(argv));
    _exit(127);
}

void Stop(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// True once a window manager has said so on the root window.
bool ManagerRunning()
{
    FILE* out = popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
    if (!out)
        return false;
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, out) != nullptr;
    pclose(out);
    return read && std::string(line).find("window id #") != std::string::npos;
}

} // namespace

::testing::Environment* XDesktop::Install()
{
    return ::testing::AddGlobalTestEnvironment(new XDesktop);
}

std::string XDesktop::screenSize()
{
    const char* size = std::getenv("ZYL_DESKTOP_SCREEN");
    return size && *size ? size : "1400x1000";
}

bool XDesktop::startServer()
{
    if (!OnPath("Xvfb")) {
        s_skipReason = "Xvfb is not installed (scripts/setup installs it)";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        s_skipReason = "no pipe for Xvfb";
        return false;
    }
    // -displayfd: the server takes the first free display and writes its
    // number, so tests running at once never meet.
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = screenSize() + "x24";
    const char* const argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                                screen.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
    m_server = Spawn(argv, fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 15000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        Stop(m_server);
        s_skipReason = "Xvfb did not start";
        return false;
    }
    s_display = ":" + number;
    setenv("DISPLAY", s_display.c_str(), 1);
    return true;
}

bool XDesktop::startWindowManager()
{
    const char* const argv[] = {"openbox", "--sm-disable", nullptr};
    m_manager = Spawn(argv);
    for (int i = 0; i < 250; ++i) {
        if (ManagerRunning())
            return true;
        if (waitpid(m_manager, nullptr, WNOHANG) == m_manager) {
            m_manager = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void XDesktop::SetUp()
{
    if (!startServer()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return;
    }
    // The window manager is part of what these tests look at: a desktop
    // without one is a fault of the machine's set-up, not a reason to skip.
    if (!startWindowManager())
        ADD_FAILURE() << "openbox did not start on " << s_display << " (scripts/setup installs it)";
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The program's own dialogs, whatever desktop the machine has.
    unsetenv("QT_QPA_PLATFORMTHEME");
    s_skipReason.clear();
}

void XDesktop::TearDown()
{
    Stop(m_manager);
    Stop(m_server);
}

} // namespace ZylTest
