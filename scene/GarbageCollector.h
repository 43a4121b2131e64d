#pragma once

// Unloading unused assets: every object reachable from the scene, the managers
// and (optionally) the managed heap is kept, as is every object protected by
// its hide flags; all other objects are deleted in batches.

namespace Quarn
{
class Material;
}

// Finds and deletes the unused objects, then logs the counts and times.
void UnloadUnusedAssets(bool includeManagedReferences);

// The marking step of every path during UnloadUnusedAssets: an object not
// marked yet is marked and, unless its class is not traversed, visited.
// Nothing happens outside a run.
void GarbageCollectorMarkReference(int instanceID);

// The material's fast path: marks its shader, then the texture of every
// saved texture environment in map order.
void MarkMaterialReferences(Quarn::Material& material);
