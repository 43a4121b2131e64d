#pragma once
#include "render/shaders/lumaform/ParsedShader.h"

class ShaderErrors;
class StackAllocator;

// The process-wide state of the one parse in progress, shared by the scanner,
// the grammar and the driver. Between parses every pointer is null and the
// state stack is empty.
struct LumaformParseState
{
    ShaderErrors* errors = nullptr;
    int renderer = 0;
    ParsedShader* shader = nullptr;
    // The temporary string pool: every token string lives here until an action
    // has copied it.
    StackAllocator* stringPool = nullptr;
    // The program slots of the pass being parsed, indexed by stage.
    ParsedSubProgramList* programs[kParsedProgramSlotCount] = {};
    // Set while the body of a SubProgram for another platform is read.
    bool excluded = false;
    // The scanner's line counter; every message of the parse carries it.
    int line = 1;
};
LumaformParseState& GetLumaformParseState();

// Records "Parse error: <message>" as an error at the current line; returns 0.
int LumaformReportParseError(const char* message);

// Copies text into the string pool (zero-terminated); frees a pool string.
char* LumaformCopyPoolString(const char* text, size_t length);
void LumaformFreePoolString(char* text);

// Scanner: a copy of the text with two zero bytes appended becomes the input,
// the line counter 1 and the condition initial; the end deletes it all.
void LumaformScanBegin(const char* text, size_t length);
void LumaformScanEnd();
// Grammar: 0 parsed, 1 syntax error, 2 parser stack exhausted.
int LumaformGrammarParse();
