#pragma once

// Registers every internal call of the scripting API by its full managed name
// (ScriptingRegisterInternalCall), before any managed code runs.
void RegisterAllInternalCalls();
