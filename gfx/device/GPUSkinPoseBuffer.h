#pragma once
#include <cstdint>

// The bone matrices of one skinned mesh as a device keeps them for skinning
// on the GPU. Devices that skin on the GPU make their own kind
// (GfxDevice::CreateGPUSkinPoseBuffer) and fill it through
// GfxDevice::UpdateSkinPoseBuffer.
class GPUSkinPoseBuffer
{
public:
    // The number of bones the buffer holds room for.
    virtual uint32_t GetBoneCapacity() const = 0;
    virtual ~GPUSkinPoseBuffer() = default;
};
