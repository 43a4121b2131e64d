#pragma once

// Registers every internal call of the scripting API by its full managed name
// (ScriptingRegisterInternalCall), before any managed code runs.
void RegisterAllInternalCalls();

// Clean-up of the scripting API: frees the native records that managed
// statics keep for the whole run, and runs the finalizers of every managed
// object still alive, so that no engine value a wrapper owns is left.
void ReleaseInternalCallStatics();
