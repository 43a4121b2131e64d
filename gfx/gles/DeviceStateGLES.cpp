/*
 * Turns render state descriptions into records that carry the matching GL enums, and keeps one
 * record per distinct description. Each Intern method puts the description into a record and,
 * apart from the raster one, looks it up before translating, so the enums are worked out only the
 * first time. The comparison operators look at sourceState alone, which is why a record with its
 * GL fields still unset can serve as the search key. Equal descriptions therefore yield the same
 * pointer, and callers can compare states by address.
 */
#include "gfx/gles/DeviceStateGLES.h"
#include "core/memory/MemoryLabels.h"
#include "gfx/gles/GLESApi.h"
#include <tuple>

namespace
{
DeviceStateGLES* gDeviceState = nullptr;

// Gives floats a total order for the cache keys. Comparing the values directly would break the
// ordering with a NaN, which is neither less than nor greater than anything. In exchange, 0.0 and
// -0.0 count as different states, and the order is not numeric for negative values.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Every field that affects the translated record has to be in the key; two descriptions that
// differ only in a field left out would share one record. The same holds for the other keys.
auto BlendKey(const GfxBlendState& s)
{
    return std::make_tuple(s.renderTargetWriteMask, s.srcBlend, s.dstBlend, s.srcBlendAlpha, s.dstBlendAlpha, s.blendOp,
                           s.blendOpAlpha, s.alphaTest);
}

auto StencilKey(const GfxStencilState& s)
{
    return std::make_tuple(s.stencilEnable, s.readMask, s.writeMask, s.stencilFuncFront, s.stencilPassOpFront,
                           s.stencilFailOpFront, s.stencilZFailOpFront, s.stencilFuncBack, s.stencilPassOpBack,
                           s.stencilFailOpBack, s.stencilZFailOpBack);
}

auto RasterKey(const GfxRasterState& s)
{
    return std::make_tuple(s.cullMode, FloatBits(s.depthBias), FloatBits(s.slopeScaledDepthBias));
}
}  // namespace

bool GfxStateDescriptionLess::operator()(const DeviceBlendStateGLES& a, const DeviceBlendStateGLES& b) const
{
    return BlendKey(a.sourceState) < BlendKey(b.sourceState);
}

bool GfxStateDescriptionLess::operator()(const DeviceDepthStateGLES& a, const DeviceDepthStateGLES& b) const
{
    return std::make_tuple(a.sourceState.depthWrite, a.sourceState.depthFunc) <
           std::make_tuple(b.sourceState.depthWrite, b.sourceState.depthFunc);
}

bool GfxStateDescriptionLess::operator()(const DeviceStencilStateGLES& a, const DeviceStencilStateGLES& b) const
{
    return StencilKey(a.sourceState) < StencilKey(b.sourceState);
}

bool GfxStateDescriptionLess::operator()(const DeviceRasterStateGLES& a, const DeviceRasterStateGLES& b) const
{
    return RasterKey(a.sourceState) < RasterKey(b.sourceState);
}

DeviceStateGLES::DeviceStateGLES()
    : depthCache(GfxStateDescriptionLess(), LabelledAllocator<DeviceDepthStateGLES>(kMemGfxDevice))
    , stencilCache(GfxStateDescriptionLess(), LabelledAllocator<DeviceStencilStateGLES>(kMemGfxDevice))
    , blendCache(GfxStateDescriptionLess(), LabelledAllocator<DeviceBlendStateGLES>(kMemGfxDevice))
    , rasterCache(GfxStateDescriptionLess(), LabelledAllocator<DeviceRasterStateGLES>(kMemGfxDevice))
{
    worldMatrix.SetIdentity();
    projectionMatrix.SetIdentity();
    worldViewMatrix.SetIdentity();
    // Every light slot starts with type 1 instead of zero.
    for (int32_t& type : lightTypes)
        type = 1;
}

const DeviceBlendStateGLES* DeviceStateGLES::InternBlendState(const GfxBlendState& description)
{
    DeviceBlendStateGLES record;
    record.sourceState = description;
    auto it = blendCache.find(record);
    if (it != blendCache.end())
        return &*it;

    // The factors and equations are narrowed to 16 bits to keep the record small; the depth and
    // stencil records store theirs without a cast.
    record.srcFactor = uint16_t(GLESEnums::BlendFactor(description.srcBlend));
    record.dstFactor = uint16_t(GLESEnums::BlendFactor(description.dstBlend));
    record.srcFactorAlpha = uint16_t(GLESEnums::BlendFactor(description.srcBlendAlpha));
    record.dstFactorAlpha = uint16_t(GLESEnums::BlendFactor(description.dstBlendAlpha));
    record.colorEquation = uint16_t(GLESEnums::BlendOperation(description.blendOp));
    record.alphaEquation = uint16_t(GLESEnums::BlendOperation(description.blendOpAlpha));
    record.alphaFunction = uint16_t(GLESEnums::CompareFunction(description.alphaTest));
    uint16_t features = 0;
    auto isMinMax = [](int op) { return op == 3 || op == 4; };
    auto isAdvanced = [](int op) { return op >= 21 && op <= 35; };
    // The features record which special blend equations the state needs, whether for colour or for
    // alpha. A blendOp of 3 with a blendOpAlpha of 0 gives kFeatureMinMax alone; a blendOp of 3
    // with a blendOpAlpha of 21 finds the first flag already set and ends as 3. Ordinary
    // operations leave 0.
    if (isMinMax(description.blendOp) || isMinMax(description.blendOpAlpha))
        features = DeviceBlendStateGLES::kFeatureMinMax;
    if (isAdvanced(description.blendOp) || isAdvanced(description.blendOpAlpha))
        features = features != 0 ? uint16_t(3) : uint16_t(DeviceBlendStateGLES::kFeatureAdvanced);
    record.features = features;
    // insert returns an iterator and a flag; the caller gets the address of the element inside the
    // cache, not of the local record.
    return &*blendCache.insert(record).first;
}

const DeviceDepthStateGLES* DeviceStateGLES::InternDepthState(const GfxDepthState& description)
{
    DeviceDepthStateGLES record;
    record.sourceState = description;
    auto it = depthCache.find(record);
    if (it != depthCache.end())
        return &*it;
    record.glFunction = GLESEnums::CompareFunction(description.depthFunc);
    return &*depthCache.insert(record).first;
}

const DeviceStencilStateGLES* DeviceStateGLES::InternStencilState(const GfxStencilState& description)
{
    DeviceStencilStateGLES record;
    record.sourceState = description;
    auto it = stencilCache.find(record);
    if (it != stencilCache.end())
        return &*it;
    // Front and back faces are translated separately, so a description must fill in both sides
    // even when they are alike.
    record.frontFunction = GLESEnums::CompareFunction(description.stencilFuncFront);
    record.frontFail = GLESEnums::StencilOperation(description.stencilFailOpFront);
    record.frontDepthFail = GLESEnums::StencilOperation(description.stencilZFailOpFront);
    record.frontPass = GLESEnums::StencilOperation(description.stencilPassOpFront);
    record.backFunction = GLESEnums::CompareFunction(description.stencilFuncBack);
    record.backFail = GLESEnums::StencilOperation(description.stencilFailOpBack);
    record.backDepthFail = GLESEnums::StencilOperation(description.stencilZFailOpBack);
    record.backPass = GLESEnums::StencilOperation(description.stencilPassOpBack);
    return &*stencilCache.insert(record).first;
}

const DeviceRasterStateGLES* DeviceStateGLES::InternRasterState(const GfxRasterState& description)
{
    DeviceRasterStateGLES record;
    record.sourceState = description;
    // There is nothing to translate, so no lookup comes first: insert leaves an existing equal
    // record in place and returns its position.
    return &*rasterCache.insert(record).first;
}

DeviceStateGLES* GetDeviceStateGLES() { return gDeviceState; }
// Only the pointer is replaced. The previous state is not destroyed, and GetDeviceStateGLES
// returns null until a state has been set.
void SetDeviceStateGLES(DeviceStateGLES* state) { gDeviceState = state; }
