#pragma once
#include <cstdint>

// The two scripting types an engine object keeps for its managed wrapper: the
// wrapper object (a QuarnEngine.Object instance of the managed runtime) and
// the strong handle that keeps it alive. Declared the same way as in the
// scripting layer, so both headers may be seen together.
namespace mrt
{
struct Object;
}
typedef mrt::Object* ScriptingObjectPtr;
typedef uint32_t ScriptingGCHandle;
