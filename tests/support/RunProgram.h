#pragma once
// Runs a program through the shell, as a user would from a terminal, and
// collects what it printed on both streams.
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct ProgramRun
{
    int status = -1;  // the exit status; -1 when the program did not exit normally
    std::string output;
};

inline ProgramRun RunProgram(const std::string& command)
{
    ProgramRun result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

// A path or word quoted for the shell.
inline std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
