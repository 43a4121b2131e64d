/*
 * Passes change notices and teardown from a motion to its linked users.
 */
#include "animation/Motion.h"
#include "scene/MessageIdentifier.h"

void Motion::SendDidModifyMotion() { m_UserList.SendMessage(kDidModifyMotion); }

void Motion::ReleaseBeforeDelete()
{
    m_UserList.Clear();
    Super::ReleaseBeforeDelete();
}
