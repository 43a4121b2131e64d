#pragma once
#include "core/utility/LinkedList.h"

class Mesh;

// A renderer that draws a mesh for one frame. Here only what a mesh needs of
// its one-frame users: the node the renderer links into the mesh's list and
// the two calls the mesh makes on them. (Drawing and the pool of one-frame
// renderers come with the renderers.)
class IntermediateRenderer
{
public:
    IntermediateRenderer() : m_MeshNode(this) {}
    virtual ~IntermediateRenderer() = default;
    IntermediateRenderer(const IntermediateRenderer&) = delete;
    IntermediateRenderer& operator=(const IntermediateRenderer&) = delete;

    // The mesh goes away: the renderer drops its pointer to it.
    virtual void OnMeshDeleted() = 0;
    // The mesh's data changed.
    virtual void OnMeshModified() {}

    ListNode<IntermediateRenderer>& GetMeshUserNode() { return m_MeshNode; }

private:
    ListNode<IntermediateRenderer> m_MeshNode;
};
