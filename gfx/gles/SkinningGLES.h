#pragma once
#include "core/math/Matrix4x4.h"
#include "gfx/device/GPUSkinPoseBuffer.h"
#include "gfx/device/LabelledAllocator.h"
#include <cstdint>
#include <string>

class DataBufferGLES;
class GfxDeviceGLES;

// How the bone matrices of a pose buffer reach the skinning vertex shader.
// Bones are stored as 12 floats each: the first three rows of the bone's
// 4 x 4 skin matrix (the fourth is (0, 0, 0, 1)).
class TFMethod
{
public:
    enum Kind { kUniform = 0, kUniformBuffer = 1, kTexture = 2 };

    explicit TFMethod(uint32_t kind) : m_Kind(kind) {}
    virtual ~TFMethod() = default;
    // CPU-writable storage for that many floats.
    virtual float* GetBoneStorage(int floatCount) = 0;
    // Makes the written storage visible to the GPU.
    virtual void Upload() = 0;
    // Makes the bones available to the bound program at the location (the
    // uniform location or the block index).
    virtual void Bind(int location) = 0;
    virtual void AfterDraw() = 0;
    virtual bool CanHoldBones(int boneCount) const = 0;

    uint32_t m_Kind;
};

class UniformTFMethod : public TFMethod
{
public:
    UniformTFMethod(GfxDeviceGLES& device) : TFMethod(kUniform), m_Device(device) {}
    float* GetBoneStorage(int floatCount) override;
    void Upload() override {}
    void Bind(int location) override;
    void AfterDraw() override {}
    bool CanHoldBones(int boneCount) const override;
    // The most bones the vertex uniforms hold (strictly fewer are served).
    static int GetUniformBoneLimit();

private:
    GfxDeviceGLES& m_Device;
    LabelledVector<float> m_Bones{LabelledAllocator<float>(kMemGfxDevice)};
};

class UniformBufferTFMethod : public TFMethod
{
public:
    UniformBufferTFMethod(GfxDeviceGLES& device) : TFMethod(kUniformBuffer), m_Device(device) {}
    ~UniformBufferTFMethod() override;
    float* GetBoneStorage(int floatCount) override;
    void Upload() override;
    void Bind(int location) override;
    void AfterDraw() override;
    bool CanHoldBones(int boneCount) const override;

private:
    GfxDeviceGLES& m_Device;
    DataBufferGLES* m_Buffer = nullptr;
};

class TextureTFMethod : public TFMethod
{
public:
    enum { kRingSize = 3 };
    explicit TextureTFMethod(GfxDeviceGLES& device);
    ~TextureTFMethod() override;
    float* GetBoneStorage(int floatCount) override;
    void Upload() override;
    void Bind(int location) override;
    void AfterDraw() override;
    bool CanHoldBones(int boneCount) const override;

    uint32_t GetTexture(int index) const { return m_Textures[index]; }
    int GetTextureHeight(int index) const { return m_Heights[index]; }
    int GetRingIndex() const { return m_RingIndex; }

private:
    GfxDeviceGLES& m_Device;
    LabelledVector<float> m_Bones{LabelledAllocator<float>(kMemGfxDevice)};
    uint32_t m_Textures[kRingSize] = {};
    int m_Heights[kRingSize] = {};
    int m_RingIndex = 0;
    int m_RowCount = 0;
};

// The pose buffer of the OpenGL ES device: its bone capacity (the last bone
// count raised to a multiple of 8) and the transfer method serving it.
class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    explicit TransformFeedbackSkinPoseBuffer(GfxDeviceGLES& device) : m_Device(device) {}
    ~TransformFeedbackSkinPoseBuffer() override;
    uint32_t GetBoneCapacity() const override { return m_BoneCapacity; }
    // Packs the bone matrices (column-major) into the method's storage and
    // uploads them; replaces the method when it cannot hold the new capacity.
    void Update(const Matrix4x4f* bones, int boneCount);
    TFMethod* GetMethod() const { return m_Method; }

private:
    GfxDeviceGLES& m_Device;
    uint32_t m_BoneCapacity = 0;
    TFMethod* m_Method = nullptr;
};

// The text of the skinning vertex shader for a capacity, bones per vertex
// (1, 2 or 4), method kind and channel mask (bit 0 position, 1 normal, 7 tangent).
std::string GenerateSkinningVertexShaderGLES(uint32_t capacity, int bonesPerVertex, uint32_t methodKind, uint32_t channelMask);
// The program-cache key of those four.
uint64_t MakeSkinningProgramKeyGLES(uint32_t capacity, uint32_t methodKind, int bonesPerVertex, uint32_t channelMask);
// The number of cached skinning programs and of queued skinning jobs.
size_t GetSkinningProgramCountGLES();
size_t GetSkinningJobCountGLES();
// The GL program of a cached key, or 0.
uint32_t FindSkinningProgramGLES(uint64_t key);
