#pragma once
#include "core/log/LogOutput.h"
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

// Captures error reports (message and mode) and console lines while alive;
// nothing reaches the real console.
class LogCapture
{
public:
    struct Report
    {
        std::string message;
        int mode;
    };

    LogCapture()
    {
        s_Active = this;
        SetLogPreprocessCallback(&Preprocess);
        SetConsoleOutputHook(&Console);
    }
    ~LogCapture()
    {
        SetLogPreprocessCallback(nullptr);
        SetConsoleOutputHook(nullptr);
        s_Active = nullptr;
    }

    std::vector<Report> reports;
    std::vector<std::string> console;   // console texts other than report lines

private:
    static void Preprocess(const char* message, std::string&, std::string&, int, std::string&, int*, int mode, int)
    {
        s_Active->reports.push_back(Report{message, mode});
        s_Active->m_InReport = true;
    }
    static int Console(int, const char* format, va_list args)
    {
        char buffer[4096];
        vsnprintf(buffer, sizeof(buffer), format, args);
        if (s_Active->m_InReport)
            s_Active->m_InReport = false;   // the report's own console line
        else
            s_Active->console.push_back(buffer);
        return 0;
    }

    bool m_InReport = false;
    static inline LogCapture* s_Active = nullptr;
};
