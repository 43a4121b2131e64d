#pragma once
class Object;
class Transform;

// Makes the links of objects just read from a file consistent before any of
// them is integrated, so that no walk over a component list or a hierarchy
// can reach a component or transform that does not link back: run it on
// every game object of the batch first, then on every other object.
// - A game object drops each listed component that another game object owns
//   (with the error for a component that failed to load) and becomes the
//   owner of each listed component without owner.
// - A component whose owner does not list it loses its owner.
// - A transform drops children that have another parent or are listed
//   twice, leaves a parent chain that loops back to it, and is listed by its
//   parent.
void RepairLinksOfLoadedObject(Object& object);

// Damaged data can make a transform its own parent, or put it in a cycle of
// parents, where every walk up the hierarchy would loop forever. When the
// transform's parent chain leads back to it, it leaves its parent's children
// and becomes a root, with an error naming the transforms of the cycle; false
// when there was no cycle.
bool BreakParentCycle(Transform& transform);
