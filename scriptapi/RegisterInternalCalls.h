#pragma once

// Registers every internal call of the scripting API by its full managed name
// (ScriptingRegisterInternalCall), before any managed code runs.
void RegisterAllInternalCalls();

// Clean-up of the scripting API: frees the native records that managed
// statics keep for the whole run.
void ReleaseInternalCallStatics();
