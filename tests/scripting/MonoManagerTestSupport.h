#pragma once
// The scripting manager as the behaviour tests use it: our two images loaded,
// the common classes resolved and the class-ID table built.
#include "scripting/MonoManager.h"

inline void LoadOurAssemblies(MonoManager& manager)
{
    manager.m_AssemblyNames = {"QuarnEngine.dll", "Game.dll"};
    manager.LoadAssemblies();
    manager.ResolveCommonClasses();
    manager.RebuildClassIDToScriptingClass();
}
