#pragma once
#include "core/log/LogOutput.h"
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

// Captures every console text while alive, the log's own entries among them
// (as they are written, after the log's repeat rules); nothing reaches the
// real console. The log's callbacks and stack-trace hook stay as they are.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        s_Active = this;
        SetConsoleOutputHook(&Console);
    }
    ~ConsoleCapture()
    {
        SetConsoleOutputHook(nullptr);
        s_Active = nullptr;
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::vector<std::string> texts;

private:
    static int Console(int, const char* format, va_list args)
    {
        char buffer[4096];
        vsnprintf(buffer, sizeof(buffer), format, args);
        s_Active->texts.push_back(buffer);
        return 0;
    }

    static inline ConsoleCapture* s_Active = nullptr;
};
