#pragma once
#include "scene/NamedObject.h"
#include "core/math/Vector3.h"
#include "scene/UserList.h"

// Base of the animation assets. Objects that depend on a motion link their
// user list with the motion's; the motion tells them "OnDidModifyMotion"
// whenever its data changes.
class Motion : public NamedObject
{
    QUARN_DECLARE_OBJECT(Motion, NamedObject)
public:
    Motion(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode), m_UserList(this, label) {}

    // Whether the motion is meant for the legacy Animation component.
    virtual bool IsLegacy() const = 0;
    // Whether the motion animates humanoid channels (goals, muscles or
    // fingers).
    virtual bool IsHumanMotion() const = 0;
    // Seconds of one cycle, the average turn rate, the average velocity, the
    // speed as it looks (linear speed raised by the turning), and whether the
    // motion loops.
    virtual float GetLength() const = 0;
    virtual float GetAverageAngularSpeed() const = 0;
    virtual Vector3f GetAverageSpeed() const = 0;
    virtual float GetApparentSpeed() const = 0;
    virtual bool IsLooping() const = 0;
    // Links the motion's users and the other object's users both ways.
    virtual void AddObjectUser(UserList& users) { m_UserList.AddMutual(users); }

    // Sends "OnDidModifyMotion" to every linked user.
    void SendDidModifyMotion();
    // Drops every user link in both directions.
    void ReleaseBeforeDelete() override;

    UserList& GetUserList() { return m_UserList; }

private:
    UserList m_UserList;
};
