#pragma once
#include <cstddef>

class ShaderErrors;
struct ParsedShader;

// Initialise and clean-up callbacks of the parser unit (registered at order 0).
void InitializeLumaformParser(void* userData);
void CleanupLumaformParser(void* userData);

// Parses one Lumaform text (a UTF-8 byte-order mark is skipped) for the given
// renderer type. Messages go to errors. Returns the parse tree, owned by the
// caller, or null when the text did not parse.
ParsedShader* LumaformParserDriver(const char* text, size_t length, int renderer, ShaderErrors& errors);
