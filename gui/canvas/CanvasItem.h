#pragma once
#include "gui/canvas/CanvasBatching.h"
#include "scene/Behaviour.h"

// The two component contracts the canvas reads: canvas items, which give it
// quads to draw (class ID 222), and alpha groups, which fade everything below
// them (class ID 225). Neither is a registered engine class in this system;
// components of these IDs come from code that registers a class deriving from
// these records (so canvases loaded from scene data hold no items of their
// own). Only the fields and the dirty bits are fixed here.
namespace UI
{
class Canvas;

// Dirty bits of an item, in the order SyncToElements applies them.
enum
{
    kCanvasItemDirtyOrderIndex = 0x100,
    kCanvasItemDirtyMatrix = 0x02,
    kCanvasItemDirtyVertices = 0x20,
    kCanvasItemDirtyLocalBounds = 0x04,
    kCanvasItemDirtyRect = 0x01,
    kCanvasItemDirtyKind = 0x10,
    kCanvasItemDirtyColor = 0x40,
    kCanvasItemDirtyAlpha = 0x80,
    kCanvasItemDirtyMaterial = 0x08,
    kCanvasItemUpdateWhileInactive = 0x200,
    kCanvasItemDirtyAll = 0x1ff,
};

class CanvasItem : public Quarn::Component
{
public:
    typedef Quarn::Component Super;
    static constexpr int kClassID = 222;
    int GetClassID() const override { return kClassID; }

    CanvasItem(MemLabelIdentifier label, ObjectCreationMode mode);
    // A registered item leaves its canvas, so no element or dirty set keeps it.
    ~CanvasItem() override;

    // ORs the bits in and puts the item in its canvas's dirty set.
    void SetDirty(uint16_t bits);
    // Writes the parts the dirty bits name into the item's element(s); every
    // applied bit marks the canvas's geometry dirty. The bits stay for the
    // caller to clear.
    void SyncToElements();
    // The canvas link goes; both indices become -1.
    void Detach();

    CanvasElement* GetMainElement() const;
    CanvasElement* GetClosingElement() const;

    // The contract's fields.
    ColorRGBAf m_Color;
    const CanvasVertex* m_Vertices = nullptr;
    int32_t m_VertexCount = 0;
    bool m_HasClosingElement = false;
    Canvas* m_Canvas = nullptr;
    dynamic_array<CanvasElement>* m_MainElements = nullptr;
    int32_t m_MainIndex = -1;
    dynamic_array<CanvasElement>* m_ClosingElements = nullptr;
    int32_t m_ClosingIndex = -1;
    int32_t m_Materials[3] = {0, 0, 0};  // for kinds 0, 1 and 2
    int32_t m_Texture = 0;
    uint16_t m_DirtyBits = 0;
    int32_t m_DrawOrder = -1;
};

class CanvasAlphaGroup : public Behaviour
{
public:
    typedef Behaviour Super;
    static constexpr int kClassID = 225;
    int GetClassID() const override { return kClassID; }

    CanvasAlphaGroup(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    float m_Alpha = 1.0f;
    bool m_IgnoreParentGroups = false;
};
} // namespace UI
