#include "render/shaders/lumaform/LumaformParser.h"
#include "core/memory/MemoryMacros.h"
#include "core/memory/StackAllocator.h"
#include "core/utility/InitializeAndCleanup.h"
#include "core/utility/StringUtility.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/LumaformParseState.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include <cstring>

namespace
{
LumaformParseState s_ParseState;
const size_t kStringPoolBlockSize = 32768;
}

LumaformParseState& GetLumaformParseState()
{
    return s_ParseState;
}

int LumaformReportParseError(const char* message)
{
    if (s_ParseState.errors != nullptr)
        s_ParseState.errors->AddShaderError(FormatString("Parse error: %s", message), s_ParseState.line, false);
    return 0;
}

char* LumaformCopyPoolString(const char* text, size_t length)
{
    char* copy = static_cast<char*>(s_ParseState.stringPool->Allocate(length + 1, 16));
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

void LumaformFreePoolString(char* text)
{
    if (text != nullptr && s_ParseState.stringPool != nullptr)
        s_ParseState.stringPool->Deallocate(text);
}

ParsedShader* LumaformParserDriver(const char* text, size_t length, int renderer, ShaderErrors& errors)
{
    if (length > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
    {
        text += 3;
        length -= 3;
    }
    s_ParseState.renderer = renderer;

    // The bottom of the state stack for the whole parse lives here.
    ParsedState defaultState;
    LumaformSetDefaultState(defaultState);
    LumaformPushState(&defaultState);

    CurrentShaderName.clear();
    CurrentShaderName.reserve(99);
    s_ParseState.errors = &errors;

    ParsedShader* shader = QuarnNew<ParsedShader>(kMemShader);
    s_ParseState.shader = shader;

    StackAllocator* pool = QuarnNew<StackAllocator>(kMemShader, kStringPoolBlockSize, "ALLOC_TEMP_STRINGS");
    s_ParseState.stringPool = pool;

    LumaformScanBegin(text, length);
    const int result = LumaformGrammarParse();
    LumaformScanEnd();

    // Programs read outside a pass, or left by a failed parse, go with it.
    for (ParsedSubProgramList*& slot : s_ParseState.programs)
    {
        DeleteParsedSubProgramList(slot);
        slot = nullptr;
    }
    s_ParseState.excluded = false;
    // The line counter belongs to this parse: a message made outside a parse
    // does not carry the last line of the one before.
    s_ParseState.line = 1;

    QuarnDelete(pool, kMemShader);
    s_ParseState.stringPool = nullptr;

    CurrentShaderName.shrink_to_fit();
    s_ParseState.shader = nullptr;
    s_ParseState.errors = nullptr;

    while (LumaformStateDepth() > 1)
        LumaformPopState();
    LumaformPopStateNoDelete();
    LumaformClearStateStack();

    if (result != 0)
    {
        QuarnDelete(shader, kMemShader);
        return nullptr;
    }
    return shader;
}

// The parser unit's start-up and shut-down: the keyword registry first, then
// the tag registry and the state stack.
void InitializeLumaformParser(void*)
{
    InitializeShaderKeywords();
    InitializeShaderTags();
    CreateLumaformStateStack();
}

void CleanupLumaformParser(void*)
{
    DestroyLumaformStateStack();
    CleanupShaderKeywords();
    CleanupShaderTags();
}

namespace
{
InitializeAndCleanupRegistration s_LumaformParserRegistration(&InitializeLumaformParser, &CleanupLumaformParser, 0);
}
