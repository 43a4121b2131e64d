#pragma once
#include "core/memory/LabelledAllocator.h"
#include <cstdint>
#include <set>
#include <string>

// One message of a shader's parse, build or run.
struct ShaderError
{
    std::string message;
    std::string details;
    std::string file;
    int32_t platform = -1;
    int32_t line = -1;      // -1 when no line applies
    bool warning = false;
    bool runtimeError = false;

    // Errors before warnings, then file, line, platform and message; the
    // details and the run-time flag take no part.
    bool operator<(const ShaderError& o) const;
};

// The ordered messages of one shader; an equal message is held once.
class ShaderErrors
{
public:
    typedef std::set<ShaderError, std::less<ShaderError>, LabelledAllocator<ShaderError>> ErrorSet;

    ShaderErrors() : m_Errors(LabelledAllocator<ShaderError>(kMemShader)) {}

    // Inserts a message with empty details and file and platform -1.
    void AddShaderError(const std::string& message, int line, bool warning, bool runtimeError = false);
    // Removes every message that was not recorded at run time.
    void ClearParseMessages();
    // True when some message is an error.
    bool HasErrors() const;
    void Clear() { m_Errors.clear(); }

    const ErrorSet& GetErrors() const { return m_Errors; }

private:
    ErrorSet m_Errors;
};

// The name of the shader being parsed, set by its Shader statement; it keeps
// the last parsed name after the parse.
extern std::string CurrentShaderName;

// A shader support problem on the console: "WARNING: Shader " and then the
// formatted line (console prints, not error reports).
void PrintShaderUnsupported(const char* format, ...) __attribute__((format(printf, 1, 2)));
