#pragma once
#include "core/memory/DynamicArray.h"
#include "scene/NamedObject.h"
#include "scene/PPtr.h"
#include <string>
#include <vector>

// The list of assets a scene or bundle loads ahead (stored at local ID 1 of a
// shared asset file), and the names of the asset bundles the scene depends on.
class PreloadData : public NamedObject
{
    QUARN_DECLARE_OBJECT(PreloadData, NamedObject)
public:
    PreloadData(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode), m_Assets(label) {}

    // The unused-asset collector does not follow its references.
    bool IgnoreInGarbageTracking() const override { return true; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    dynamic_array<PPtr<Object>> m_Assets;
    std::vector<std::string> m_Dependencies;
};

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets", 0);
    transfer.Transfer(m_Dependencies, "m_Dependencies", 0);
}
