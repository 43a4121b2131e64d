#pragma once
#include "scene/GlobalGameManager.h"
#include "serialize/ObjectTransfers.h"
#include <cstdint>
#include <string>
#include <vector>

// A class that owns run-on-load methods: indices into the manager's name
// lists and the class name. The method count, first method index and the
// engine-class flag are carried through every transfer but not used.
struct RuntimeInitializeClassInfo
{
    int32_t m_AssemblyNameIndex = 0;
    int32_t m_NamespaceIndex = 0;
    std::string m_ClassName;
    int32_t m_NumOfMethods = 0;
    int32_t m_MethodIndex = 0;
    bool m_IsQuarnClass = false;

    static const char* GetTypeString() { return "ClassInfo"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
        transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
        transfer.Align();
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Align();
        transfer.Align();
        transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
        transfer.Transfer(m_MethodIndex, "m_MethodIndex");
        transfer.Align();
        transfer.Transfer(m_IsQuarnClass, "m_IsQuarnClass");
        transfer.Align();
    }
};

// One run-on-load method: its class entry and name. The order number is
// carried but not used: the order arrays decide what runs.
struct RuntimeInitializeClassMethodInfo
{
    int32_t m_ClassIndex = 0;
    std::string m_MethodName;
    int32_t m_OrderNumber = 0;

    static const char* GetTypeString() { return "ClassMethodInfo"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ClassIndex, "m_ClassIndex");
        transfer.Transfer(m_MethodName, "m_MethodName");
        transfer.Align();
        transfer.Align();
        transfer.Transfer(m_OrderNumber, "m_OrderNumber");
        transfer.Align();
    }
};

// The global manager (manager slot 17) holding the static script methods that
// run once when the player has loaded its first scene, in a stored order: the
// engine's own order list first, then the game's.
class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(RuntimeInitializeOnLoadManager, GlobalGameManager)
public:
    enum { kTransferVersion = 1 };

    RuntimeInitializeOnLoadManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    // Runs the methods of the first order list, then those of the second.
    // Each entry's class is looked up afresh; a class that is not found is
    // skipped silently. An index outside its list is skipped with a warning,
    // and so is a method that is missing or takes parameters. A managed
    // exception is logged by the invocation and the run goes on.
    static void ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager* manager);

    std::vector<std::string> m_AssemblyNames;
    std::vector<std::string> m_NamespaceNames;
    std::vector<RuntimeInitializeClassInfo> m_ClassInfos;
    std::vector<RuntimeInitializeClassMethodInfo> m_ClassMethodInfos;
    std::vector<int32_t> m_QuarnMethodExecutionOrders;
    std::vector<int32_t> m_MethodExecutionOrders;

private:
    void ExecuteMethods(const std::vector<int32_t>& order) const;
};

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(m_QuarnMethodExecutionOrders, "m_QuarnMethodExecutionOrders");
    transfer.Transfer(m_MethodExecutionOrders, "m_MethodExecutionOrders");
    transfer.Align();
    transfer.Align();
}

// The manager in manager slot 17, or null.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();
