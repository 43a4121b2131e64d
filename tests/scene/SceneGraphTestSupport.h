#pragma once
// Game objects and transforms built in code, probe components that record
// what the object model tells them, and a message dispatch table with test
// handlers.
#include "SceneTestSupport.h"
#include "core/memory/MemoryManager.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "scene/Transform.h"
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace scenetest
{
// Everything the probes and test handlers saw, in order.
std::vector<std::string>& Events();

// A component that records AfterLoad, Deactivate, mask changes and
// BeforeDestroy. It answers the class ID it is given (a registered component
// class), so the registry and the dispatch table treat it as that class.
class ProbeComponent : public Quarn::Component
{
public:
    ProbeComponent(MemLabelIdentifier label, ObjectCreationMode mode, int classID, const std::string& tag)
        : Quarn::Component(label, mode), m_ClassID(classID), m_Tag(tag)
    {
    }
    int GetClassID() const override { return m_ClassID; }
    void AfterLoad(int mode) override { Events().push_back("AfterLoad(" + std::to_string(mode) + ") " + m_Tag); }
    void Deactivate(Quarn::DeactivateOperation mode) override
    {
        Events().push_back("Deactivate(" + std::to_string(int(mode)) + ") " + m_Tag);
        if (onDeactivate)
            onDeactivate();
    }
    void OnMessageMaskChanged(uint32_t mask) override
    {
        Events().push_back("Mask(" + std::to_string(mask) + ") " + m_Tag);
    }
    uint32_t GetHandledMessageMask() override { return m_Mask; }
    void BeforeDestroy() override { Events().push_back("BeforeDestroy " + m_Tag); }

    const std::string& Tag() const { return m_Tag; }
    uint32_t m_Mask = 0;
    std::function<void()> onDeactivate;

private:
    int m_ClassID;
    std::string m_Tag;
};

// Class IDs the probes pose as: MeshFilter (33), MeshRenderer (23, derived
// from Renderer 25), AudioListener (81).
enum
{
    kProbeClass = 33,
    kDerivedProbeClass = 23,
    kBaseProbeClass = 25,
    kOtherProbeClass = 81,
};

class SceneGraphTest : public SceneTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers handlers (between CreateMessageDispatchTable and the build).
    virtual void RegisterHandlers() {}

public:
    // A game object with a transform, under parent, activated unless asked not to.
    Quarn::GameObject* MakeGameObject(const std::string& name, Quarn::GameObject* parent = nullptr, bool active = true);
    // A probe attached to the game object (AttachComponent).
    ProbeComponent* AddProbe(Quarn::GameObject* gameObject, const std::string& tag, int classID = kProbeClass);
    // A probe that is not attached.
    ProbeComponent* MakeProbe(const std::string& tag, int classID = kProbeClass);
    static Transform* T(Quarn::GameObject* gameObject) { return gameObject->GetTransformPtr(); }
};

// Records "<message> <tag> <int argument>".
void RecordingHandler(Object* receiver, int messageIndex, MessageData& data);
void OtherRecordingHandler(Object* receiver, int messageIndex, MessageData& data);

inline bool Near(const Vector3f& a, const Vector3f& b, float epsilon = 1e-4f)
{
    return std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon && std::fabs(a.z - b.z) <= epsilon;
}
// Rotations q and -q are the same.
inline bool NearRotation(const Quaternionf& a, const Quaternionf& b, float epsilon = 1e-4f)
{
    return std::fabs(std::fabs(Dot(a, b)) - 1.0f) <= epsilon;
}
} // namespace scenetest
