#pragma once
#include "gfx/device/VertexDeclarationCache.h"
#include <cstdint>

class ChannelAssigns;
class GLESApi;
struct VertexStreamSource;

// The vertex declaration of the OpenGL ES device: the channel layout a draw
// supplies (the draw path turns it and the program's channel assignments
// into enabled attribute arrays).
class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelsLayout& layout) : m_Layout(layout) {}
    const VertexChannelsLayout& GetLayout() const { return m_Layout; }

private:
    VertexChannelsLayout m_Layout;
};

// One declaration per distinct layout, owned by the device.
class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// The attribute locations of GLSL vertex inputs: the contract between the
// generated GLSL and the device.
struct VertexAttributeBindingGLES
{
    const char* firstName;
    const char* secondName;
    const char* bindingName;
    int location;   // -1: not bound
    int target;     // shader input of ChannelAssigns
};
enum { kVertexAttributeBindingCount = 12 };
const VertexAttributeBindingGLES& GetVertexAttributeBinding(int row);

// Binds the vertex inputs the source mentions to their fixed locations and
// records their channels in the assignments. Called after the shaders are
// attached and before linking. False (with the error "Shader uses too many
// vertex attributes for this platform") when a location is not below the
// device's attribute limit; the rows bound before stay bound.
bool BindVertexAttributes(GLESApi& api, const char* vertexSource, ChannelAssigns& channels, uint32_t program);
// The fixed-function program's binding: every row's first name at its
// location, for the locations below the attribute limit.
void BindFixedFunctionVertexAttributes(GLESApi& api, uint32_t program);

// Enables and points the GL vertex attribute arrays a draw reads: each shader
// input bound in the assignments takes its channel from the declaration and
// the channel's stream (location 0 position, 1 colour, 2 normal, 3-10 texture
// coordinate sets, generic inputs from 0). A channel whose stream index equals
// the stream count reads the device's chunk vertex buffer sized for
// scratchVertexCount vertices (0: no such stream). Every other array from
// location 1 up is disabled; location 0 never is. Goes through the current
// GL state cache.
void SetupVertexAttributesGLES(const ChannelAssigns& channels, const VertexDeclaration* declaration,
                               const VertexStreamSource* streams, int streamCount, int scratchVertexCount);
