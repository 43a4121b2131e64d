#pragma once
#include "scripting/TextAsset.h"

// The script asset that names one managed class.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the scripting bridge.
class MonoScript : public TextAsset
{
    QUARN_DECLARE_OBJECT(MonoScript, TextAsset)
public:
    MonoScript(MemLabelIdentifier label, ObjectCreationMode mode) : TextAsset(label, mode) {}

    // The unused-asset collector does not follow its references.
    bool IgnoreInGarbageTracking() const override { return true; }

    // The script's execution order: behaviours of lower orders get their
    // after-load and update calls first.
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }

private:
    int32_t m_ExecutionOrder = 0;
};
