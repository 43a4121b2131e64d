#pragma once
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/LabelledAllocator.h"

// A device vertex declaration for one VertexChannelsLayout. Back ends derive
// their own; the device's declaration cache owns them.
class VertexDeclaration
{
public:
    virtual ~VertexDeclaration() = default;
};

// Orders layouts by their 32 bytes.
struct VertexChannelsLayoutLess
{
    bool operator()(const VertexChannelsLayout& a, const VertexChannelsLayout& b) const;
};

// One vertex declaration per distinct vertex layout. Back ends supply the
// creation and destruction of their declarations.
class VertexDeclarationCache
{
public:
    VertexDeclarationCache();
    virtual ~VertexDeclarationCache();

    // The declaration mapped to the layout; on a miss it is created and the
    // result (also a null one) is kept under the layout.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout);
    // Destroys every declaration in map order, then empties the map. The
    // owning device calls it from its destructor.
    void Clear();

    size_t GetCount() const { return m_Declarations.size(); }

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    LabelledMap<VertexChannelsLayout, VertexDeclaration*, VertexChannelsLayoutLess> m_Declarations;
};
