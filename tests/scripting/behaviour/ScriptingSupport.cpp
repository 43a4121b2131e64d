// The managed test classes and runtime start-up of the scripting tests.
#include "tests/scripting/ScriptingTestSupport.cpp"
