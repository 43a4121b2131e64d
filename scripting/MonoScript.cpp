/*
 * Ties a script asset, which names a managed class by assembly, namespace and class name, to that
 * class and to its shared callback cache. Loading runs from AfterLoad or AfterLoadOnWorker through
 * ResolveClass to SetClass, which swaps m_ScriptCache, so the names have to be stored before
 * either load step. The script holds one counted reference in m_ScriptCache, and
 * ReleaseBeforeDelete or the destructor gives it back.
 */
#include "scripting/MonoScript.h"
#include "platform/ios/ShownText.h"
#include "serialize/StoredValueChecks.h"
#include "scene/ClassRegistry.h"
#include "scripting/MonoManager.h"
#include "scripting/MonoScriptCache.h"
#include "scripting/ScriptingRuntime.h"

MonoScript::~MonoScript()
{
    // Normally released before deletion already; a script destroyed without
    // the destruction prelude still lets go of its cache.
    MonoScriptCache::Release(m_ScriptCache);
    m_ScriptCache = nullptr;
}

void MonoScript::ReleaseBeforeDelete()
{
    Super::ReleaseBeforeDelete();
    MonoScriptCache::Release(m_ScriptCache);
    // The null makes the destructor's Release do nothing, so the one reference is given back once.
    m_ScriptCache = nullptr;
}

void MonoScript::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    if ((loadMode & 0x2) == 0)
        ResolveClass();
}

void MonoScript::AfterLoadOnWorker()
{
    ResolveClass();
}

ScriptingClassPtr MonoScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

int MonoScript::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptType() : kScriptTypeNotInitialized;
}

std::string MonoScript::GetFullName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

void MonoScript::ResolveClass()
{
    // A script of a file names a class of one of the game's assemblies: the
    // class is looked up there only. An assembly the game does not have, or
    // a class it does not hold, is damage of the file (its behaviours run
    // nothing).
    MonoManager* manager = GetMonoManager();
    ScriptingImagePtr assembly = manager != nullptr ? manager->FindAssembly(m_AssemblyName.c_str()) : nullptr;
    // SetClass also runs after a failed lookup: the null class gets a cache of type
    // kScriptTypeScriptMissing, so GetScriptType then answers -7, not the -1 of a script that was
    // never resolved.
    SetClass(assembly != nullptr ? ScriptingClassFromName(assembly, m_Namespace.c_str(), m_ClassName.c_str()) : nullptr);
    // Without a manager nothing could be looked up, which says nothing about the stored names, so
    // no damage is reported.
    if (GetClass() != nullptr || manager == nullptr)
        return;
    if (assembly == nullptr)
        ReportDamagedValueOfStoredObject(GetInstanceID(), "m_AssemblyName",
                                         "the assembly '" + ios::ShownText(m_AssemblyName) +
                                             "', which the game does not have: the script names no class of its code");
    else
        ReportDamagedValueOfStoredObject(GetInstanceID(), "m_ClassName",
                                         m_ClassName.empty() ? std::string("no class name: the script names no class")
                                                             : "the class '" + ios::ShownText(GetFullName()) + "' of '" +
                                                                   ios::ShownText(m_AssemblyName) +
                                                                   "', which the game's code does not have");
}

void MonoScript::SetClass(ScriptingClassPtr klass)
{
    MonoScriptCache* previous = m_ScriptCache;
    // Cleared before the release, so the member never points at a cache whose reference has
    // already been given back.
    m_ScriptCache = nullptr;
    MonoScriptCache::Release(previous);
    m_ScriptCache = AcquireScriptMethodCache(klass, m_IsEditorScript ? 1 : 0, this);
}

void MonoScript::Init(const std::string& text, const std::string& className, const std::string& namespaze,
                      const std::string& assemblyName, bool isEditorScript)
{
    // Only the identity is stored here; m_ScriptCache keeps its old class until ResolveClass or
    // SetClass runs. The names are set before RegisterScript, which gets the script with its new
    // identity.
    SetScriptText(text);
    m_ClassName = className;
    m_Namespace = namespaze;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash.Reset();
    if (MonoManager* manager = GetMonoManager())
        manager->RegisterScript(this);
}

void MonoScript::InitFromClass(ScriptingClassPtr klass)
{
    // The runtime names images with their extension: the bare name gets ".dll".
    std::string assembly = klass != nullptr ? ScriptingClassGetAssemblyName(klass) : "";
    // Cutting the extension first keeps it from being doubled: "Game" and "Game.dll" both end as
    // "Game.dll". The size test also keeps size() - 4 from wrapping on shorter names.
    if (assembly.size() > 4 && assembly.compare(assembly.size() - 4, 4, ".dll") == 0)
        assembly.resize(assembly.size() - 4);
    if (!assembly.empty())
        assembly += ".dll";
    Init("", klass != nullptr ? ScriptingClassGetName(klass) : "", klass != nullptr ? ScriptingClassGetNamespace(klass) : "",
         assembly, false);
}

MonoScript* MonoScript::CreateForClass(ScriptingClassPtr klass)
{
    Object* object = ProduceObject(ClassID::MonoScript, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(object);
    script->ResetToDefaults();
    script->InitFromClass(klass);
    // Mode 4 has bit 0x2 clear (4 & 2 is 0), so AfterLoad resolves the class right here, from the
    // names InitFromClass has just stored.
    script->AfterLoad(4);
    return script;
}

// An identifier other than the engine's two is wrapped, so "CSharp" becomes "Assembly -
// CSharp.dll", and m_Namespace stays as it was read.
void MonoScript::ConvertOldAssemblyIdentifier(const std::string& identifier)
{
    if (identifier == "Quarn Engine Special")
    {
        m_AssemblyName = "QuarnEngine.dll";
        m_Namespace = "QuarnEngine";
    }
    else if (identifier == "Quarn Editor Special")
    {
        m_AssemblyName = "QuarnEditor.dll";
        m_Namespace = "QuarnEditor";
    }
    else
        m_AssemblyName = "Assembly - " + identifier + ".dll";
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(MonoScript)
