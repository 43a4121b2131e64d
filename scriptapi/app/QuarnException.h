#pragma once
// The constructors of the engine's own exception type QuarnEngine.QuarnException
// (declared with the engine classes): each sets the result code 0x80004003.
#include "scriptapi/engine/EngineClasses.h"

namespace QuarnEngine
{
inline constexpr int32_t kQuarnExceptionResult = static_cast<int32_t>(0x80004003u);
inline constexpr const char* kQuarnExceptionDefaultMessage = "An engine operation failed.";

struct QuarnExceptionConstructors : QuarnException
{
    void Constructor();
    void ConstructorWithMessage(mrt::String* text);
    void ConstructorWithInner(mrt::String* text, mrt::Exception* inner);
};
} // namespace QuarnEngine
