#pragma once
#include "core/utility/Hash128.h"
#include "scripting/TextAsset.h"
#include <string>

struct MonoScriptCache;

// The script asset: names one managed class (name, namespace, assembly) so
// that scenes and assets can refer to a script class by object reference. At
// load it resolves the class and holds one reference of the class's shared
// callback cache.
class MonoScript : public TextAsset
{
    QUARN_DECLARE_OBJECT(MonoScript, TextAsset)
public:
    enum { kTransferVersion = 4 };

    MonoScript(MemLabelIdentifier label, ObjectCreationMode mode) : TextAsset(label, mode) {}
    ~MonoScript() override;

    // Releases the callback cache.
    void ReleaseBeforeDelete() override;
    // Resolves the class unless the loading-thread step already did (mode bit 0x2).
    void AfterLoad(int loadMode) override;
    // Resolves the class on the loading thread.
    void AfterLoadOnWorker() override;
    // The unused-asset collector does not follow its references.
    bool IgnoreInGarbageTracking() const override { return true; }
    // The class name.
    const std::string& GetAuxiliaryString() const override { return m_ClassName; }

    // After the name: m_ExecutionOrder, m_PropertiesHash, m_ClassName,
    // m_Namespace, m_AssemblyName, m_IsEditorScript (version 4). Data of
    // version 1 or lower names the assembly by "m_AssemblyIdentifier".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    // The script's execution order: behaviours of lower orders get their
    // after-load and update calls first.
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }

    // The class of the cache; null without a cache.
    ScriptingClassPtr GetClass() const;
    // The cache's script type; -1 without a cache.
    int GetScriptType() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    const std::string& GetScriptClassName() const { return GetAuxiliaryString(); }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    // "<namespace>.<class>", or the class name alone without a namespace.
    std::string GetFullName() const;

    // Finds the class by assembly, namespace and name through the scripting
    // manager, then SetClass with it (null when not found).
    void ResolveClass();
    // Releases the current cache and takes the class's shared one.
    void SetClass(ScriptingClassPtr klass);
    // Stores the text and the class identity, clears the properties hash and
    // registers the script in the scripting manager's script table.
    void Init(const std::string& text, const std::string& className, const std::string& namespaze,
              const std::string& assemblyName, bool isEditorScript);
    // Init from a managed class: empty text, its names, its assembly with ".dll".
    void InitFromClass(ScriptingClassPtr klass);
    // A new script asset for the class, with a run-time instance ID, its class
    // resolved and registered in the script table.
    static MonoScript* CreateForClass(ScriptingClassPtr klass);

    // Maps an assembly identifier of old data to the assembly (and, for the
    // engine's own identifiers, the namespace).
    void ConvertOldAssemblyIdentifier(const std::string& identifier);

private:
    int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache = nullptr;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript = false;
};

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    TransferNameOnly(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", 16);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", 16);
    transfer.Transfer(m_ClassName, "m_ClassName", 16);
    transfer.Align();
    transfer.Transfer(m_Namespace, "m_Namespace", 16);
    transfer.Align();
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", 16);
    transfer.Align();
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", 1);
    transfer.Align();
    if (transfer.IsReading() && transfer.IsVersionAtMost(1))
    {
        std::string identifier = m_AssemblyName;
        transfer.Transfer(identifier, "m_AssemblyIdentifier", 0);
        transfer.Align();
        if (transfer.DidReadLastField())
            ConvertOldAssemblyIdentifier(identifier);
    }
}
