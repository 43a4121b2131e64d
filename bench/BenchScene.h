#pragma once
// The hierarchy the scene benchmarks share: one root game object with 1,250
// chains of 8 game objects below it (10,001 game objects, each with its
// transform), every object active, with varied local positions, rotations and
// scales.
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include <vector>

enum
{
    kBenchChainLength = 8,
    kBenchChainCount = 1250,
    kBenchSceneGameObjects = 1 + kBenchChainLength * kBenchChainCount,
};

inline void SetBenchLocalValues(Transform& transform, int index)
{
    const float f = float(index % 97) * 0.01f;
    transform.SetLocalPositionRotationScale(Vector3f(f, 1.0f - f, 0.5f), Normalize(Quaternionf(f, 0.2f, -f, 1.0f)),
                                            index % 5 == 0 ? Vector3f(1.2f, 1.2f, 1.2f) : Vector3f(1, 1, 1));
}

// Builds the hierarchy through the user-facing calls; answers the game objects,
// the root first.
inline std::vector<Quarn::GameObject*> BuildBenchScene()
{
    std::vector<Quarn::GameObject*> made;
    made.reserve(kBenchSceneGameObjects);
    Quarn::GameObject& root = CreateGameObjectWithTransform("root");
    made.push_back(&root);
    for (int chain = 0; chain < kBenchChainCount; ++chain)
    {
        Transform* parent = root.GetTransformPtr();
        for (int depth = 0; depth < kBenchChainLength; ++depth)
        {
            Quarn::GameObject& go = CreateGameObjectWithTransform("node");
            Transform* transform = go.GetTransformPtr();
            transform->SetParent(parent);
            SetBenchLocalValues(*transform, int(made.size()));
            made.push_back(&go);
            parent = transform;
        }
    }
    return made;
}
