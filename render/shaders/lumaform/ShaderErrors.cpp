/*
 * Keeps a shader's messages sorted and free of duplicates, and prints support problems to the
 * console.
 */
#include "render/shaders/lumaform/ShaderErrors.h"
#include "core/log/LogOutput.h"
#include "core/utility/StringUtility.h"
#include <cstdarg>

std::string CurrentShaderName;

bool ShaderError::operator<(const ShaderError& o) const
{
    if (warning != o.warning)
        return !warning;
    if (file != o.file)
        return file < o.file;
    if (line != o.line)
        return line < o.line;
    if (platform != o.platform)
        return platform < o.platform;
    return message < o.message;
}

void ShaderErrors::AddShaderError(const std::string& message, int line, bool warning, bool runtimeError)
{
    ShaderError error;
    error.message = message;
    error.line = line;
    error.warning = warning;
    error.runtimeError = runtimeError;
    // The insert does nothing when an equal message is present. As details and runtimeError are
    // not compared, the message stored first keeps its own flag.
    m_Errors.insert(error);
}

void ShaderErrors::ClearParseMessages()
{
    for (ErrorSet::iterator it = m_Errors.begin(); it != m_Errors.end();)
    {
        if (!it->runtimeError)
            it = m_Errors.erase(it);
        else
            ++it;
    }
}

bool ShaderErrors::HasErrors() const
{
    // Errors sort before warnings, so the first element already decides the result.
    for (const ShaderError& error : m_Errors)
        if (!error.warning)
            return true;
    return false;
}

void PrintShaderUnsupported(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string line = FormatStringV(format, args);
    va_end(args);
    PrintConsole("WARNING: Shader ");
    // Passing the text through "%s" keeps a percent sign in it from being read as a format.
    PrintConsole("%s", line.c_str());
}
