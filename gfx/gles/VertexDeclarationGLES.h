#pragma once
#include "gfx/device/VertexDeclarationCache.h"
#include <cstdint>

class ChannelAssigns;
class GLESApi;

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
