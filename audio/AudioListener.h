#pragma once
#include "audio/AudioBehaviour.h"
#include "core/math/Vector3.h"
#include "core/utility/LinkedList.h"
#include <vector>

// The ear of the scene. While enabled and active it stands in the audio
// manager's listener list and hands its position, velocity and orientation
// to the kit once per frame, or once per fixed step when it moves with a
// rigid body. The script filters on its object process everything that
// plays through the listener effects. Its stored form is the Behaviour part.
class AudioCustomFilter;

class AudioListener : public AudioBehaviour
{
    QUARN_DECLARE_OBJECT(AudioListener, AudioBehaviour)
public:
    AudioListener(MemLabelIdentifier label, ObjectCreationMode mode);

    // Registers the handler that takes script filters added to the object.
    static void InitializeClass();
    static void CleanupClass() {}

    void Update() override;
    void FixedUpdate() override;
    // Joins the manager's list at the current position / leaves it.
    void JoinUpdateManagers() override;
    // Leaving also gives up the script filters it claimed, so that a source
    // of the object can take them once the listener is off or gone.
    void LeaveUpdateManagers() override;

    // Moves the script filter units of the object into "FX_IgnoreVol",
    // except those a source of the object took first (with a warning).
    void ApplyFilters();
    // Kept by AudioCustomFilter::SetOwnerListener: the filters this listener
    // claimed.
    void HoldFilter(AudioCustomFilter& filter);
    void ForgetFilter(AudioCustomFilter& filter);
    const std::vector<AudioCustomFilter*>& GetHeldFilters() const { return m_HeldFilters; }

    // 0 not yet known, 1 fixed step, 2 frame.
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    // The position at the last 3-D update.
    const Vector3f& GetLastPosition() const { return m_LastPosition; }

    ListNode<AudioListener> m_ListenerNode;

private:
    void ResolveVelocityUpdateMode();
    void Update3D(float inverseDeltaTime);
    Vector3f GetWorldPosition() const;

    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    int m_VelocityUpdateMode = 0;
    std::vector<AudioCustomFilter*> m_HeldFilters;
};
