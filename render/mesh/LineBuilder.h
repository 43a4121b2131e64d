#pragma once
#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include <cstddef>
#include <cstdint>

class ChannelAssigns;
class MaterialPropertyBlock;

// The build record of a camera-facing band: widths at the first and last
// point and the two end colours (or a five-colour gradient). The output and
// view matrix are set per draw. Stored as "LineParameters" with the widths
// and colours.
struct LineParameters
{
    void* outVertices = nullptr;
    AABBMinMax* outBounds = nullptr;
    const ColorRGBA32* gradient = nullptr;
    ColorRGBA32 color1 = ColorRGBA32(0, 0, 0, 0);
    ColorRGBA32 color2 = ColorRGBA32(0, 0, 0, 0);
    Matrix4x4f viewMatrix = IdentityMatrix();
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    static const char* GetTypeString() { return "LineParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth", 0x800);
        transfer.Transfer(endWidth, "endWidth", 0x800);
        transfer.Transfer(color1, "m_StartColor", 0x800);
        transfer.Transfer(color2, "m_EndColor", 0x800);
    }

private:
    static Matrix4x4f IdentityMatrix()
    {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }
};

// One band vertex: the layout of the position, colour and first texture
// coordinate channels (channel mask 0x0D), 24 bytes.
struct LineVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(LineVertex) == 24, "band vertices are 24 bytes");
enum { kLineVertexChannels = 0x0D };

// The colour at a 16.16 fixed-point position among five evenly spaced
// colours: key a >> 16 blended towards the next by (a >> 8) & 0xFF.
ColorRGBA32 GradientLookup(const ColorRGBA32* colors, uint32_t position);

// Writes 2 x count band vertices for the points (count >= 2) into
// parameters.outVertices, in view space: each point moved by half the width
// (blended from startWidth to endWidth) to both sides of its direction, as
// seen from the camera; grows *parameters.outBounds by every point as given.
void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, int count);

// The points of a band being drawn, 16-byte aligned: on the stack for up to
// 165 points, otherwise from temporary memory.
class LineWorkPoints
{
public:
    enum { kStackPoints = 165 };
    explicit LineWorkPoints(size_t count);
    ~LineWorkPoints();
    LineWorkPoints(const LineWorkPoints&) = delete;
    LineWorkPoints& operator=(const LineWorkPoints&) = delete;

    Vector3f* Get() { return m_Points; }
    bool IsOnHeap() const { return m_Points != m_Stack; }

private:
    alignas(16) Vector3f m_Stack[kStackPoints];
    Vector3f* m_Points;
};

// Draws a band through the points (count >= 2) for the current camera: a
// triangle strip of 2 x count vertices built into the device's dynamic
// vertex buffer in the camera's view space, drawn with the camera-to-world
// matrix as the world matrix and the renderer's property block (or null).
// The box the builder grew (from the value passed in) is left in outBounds.
// False, drawing nothing, without a current camera or when the buffer
// refuses the chunk.
bool DrawLineBand(LineParameters& parameters, const Vector3f* points, int count, const ChannelAssigns& channels,
                  const MaterialPropertyBlock* customProperties, AABBMinMax& outBounds);
