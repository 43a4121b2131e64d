#pragma once
// What the class index's tests compare it with: a walk of the instance-ID map.
#include "core/memory/MemoryMacros.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectClassIndex.h"
#include "scene/ObjectRegistry.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace scenetest
{
// The classes whose collections are compared: the root, bases and leaves.
inline const int kComparedClasses[] = {ClassID::Object,    ClassID::Component,     ClassID::Transform,
                                ClassID::RectTransform, ClassID::Renderer,  ClassID::MeshRenderer,
                                ClassID::Behaviour, ClassID::MonoBehaviour, ClassID::GameObject};

// What a walk of the map finds of the class, by instance ID.
inline std::vector<int> IDsInMap(int baseClassID)
{
    std::vector<int> ids;
    ForEachObjectInInstanceIDMap([&](Object* object) {
        if (object->IsDerivedFromClassID(baseClassID))
            ids.push_back(object->GetInstanceID());
    });
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Every sorted collection and count of the compared classes agrees with a
// walk of the map, and the index holds as many objects as the map.
inline void ExpectIndexAgreesWithMap(const char* step)
{
    SCOPED_TRACE(step);
    EXPECT_EQ(GetObjectClassIndexSize(), GetInstanceIDMapSize());
    for (int classID : kComparedClasses)
    {
        SCOPED_TRACE(ClassNameOfID(classID));
        const std::vector<int> expected = IDsInMap(classID);
        dynamic_array<int> ids(kMemDefault);
        EXPECT_EQ(CollectInstanceIDsOfClass(classID, &ids, true), int(expected.size()));
        EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), expected);
        EXPECT_EQ(CollectInstanceIDsOfClass(classID, nullptr, true), int(expected.size()));
        std::vector<Object*> objects;
        CollectObjectsOfClassVector(classID, &objects, true);
        ASSERT_EQ(objects.size(), expected.size());
        for (size_t i = 0; i < objects.size(); ++i)
        {
            EXPECT_EQ(objects[i]->GetInstanceID(), expected[i]);
            EXPECT_EQ(FindObjectInInstanceIDMap(expected[i]), objects[i]);
        }
    }
}

} // namespace scenetest
