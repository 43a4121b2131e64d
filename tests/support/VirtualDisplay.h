#pragma once
// The X virtual framebuffer server, when installed: started on a display of
// its own choosing for a test and stopped with it. Start sets DISPLAY for the
// test and the programs it runs.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class VirtualDisplay
{
public:
    // The server program on PATH, or an empty string.
    static std::string FindServer()
    {
        const char* path = std::getenv("PATH");
        const std::string list = path != nullptr ? path : "";
        size_t start = 0;
        while (start <= list.size())
        {
            size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            const std::string candidate = list.substr(start, end - start) + "/Xvfb";
            if (end > start && access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
        return std::string();
    }

    // A screen of width x height pixels; true once it accepts connections
    // (within five seconds).
    bool Start(const std::string& server, int width, int height, std::string* reason)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return *reason = "no pipe", false;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const std::string readyFd = std::to_string(ready[1]);
        m_Pid = fork();
        if (m_Pid == 0)
        {
            close(ready[0]);
            // The server picks a free display and writes its number once it listens.
            execl(server.c_str(), "Xvfb", "-displayfd", readyFd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        if (m_Pid < 0)
        {
            close(ready[0]);
            return *reason = "fork failed", false;
        }
        std::string number;
        pollfd wait = {ready[0], POLLIN, 0};
        while (poll(&wait, 1, 5000) > 0)
        {
            char c;
            if (read(ready[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(ready[0]);
        if (number.empty())
        {
            Stop();
            return *reason = "Xvfb did not start", false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

    void Stop()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            int status = 0;
            waitpid(m_Pid, &status, 0);
        }
        m_Pid = -1;
    }
    ~VirtualDisplay() { Stop(); }

private:
    pid_t m_Pid = -1;
};
