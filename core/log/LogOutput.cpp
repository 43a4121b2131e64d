#include "core/log/LogOutput.h"
#include <cstdio>

// Minimal console form of the report; the log core completes this.
void LogOutput(const char* message, int errorNum, const char* file, int line, int mode,
               int instanceID, int identifier)
{
    (void)mode; (void)instanceID; (void)identifier;
    if (errorNum != 0)
        printf("%s \n(Error: %i Filename: %s Line: %i)\n\n", message, errorNum, file, line);
    else
        printf("%s \n(Filename: %s Line: %i)\n\n", message, file, line);
    fflush(stdout);
}

void PrintConsole(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    vprintf(format, ap);
    va_end(ap);
    fflush(stdout);
}

void ReportError(int mode, int line, const char* format, ...)
{
    char buffer[10240];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buffer, sizeof(buffer), format, ap);
    va_end(ap);
    LogOutput(buffer, 0, "", line, mode, 0, 0);
}
