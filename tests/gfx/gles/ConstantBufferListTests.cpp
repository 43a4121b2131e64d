#include "GLESTestSupport.h"
#include "core/math/Matrix4x4.h"
#include "gfx/gles/ConstantBufferListGLES.h"
#include <gtest/gtest.h>
#include <cstring>

TEST_F(GLESDeviceTest, ConstantBuffersUploadOnlyChangedContents)
{
    GfxDeviceGLES& device = CreateDevice(2);
    GLESApi& api = device.GetApi();
    ConstantBufferListGLES& list = device.GetConstantBuffers();
    const size_t before = list.GetCount();

    // Slot 63 makes one buffer per (name, size).
    device.CreateConstantBuffer(7, 128);
    device.CreateConstantBuffer(7, 128);
    device.CreateConstantBuffer(7, 64);
    ASSERT_EQ(list.GetCount(), before + 2);
    const int index = list.Find(7, 128, 3);
    ASSERT_GE(index, 0);
    EXPECT_EQ(list.Find(7, 32, -1), -1);
    EXPECT_EQ(list.GetEntry(index).binding, 3);
    EXPECT_EQ(list.GetSize(index), 128u);
    for (size_t i = 0; i < 128; ++i)
        ASSERT_EQ(list.GetEntry(index).data[i], 0) << i;

    CountingEntryPoints counting(api);
    list.Update(api);   // new buffers start dirty
    EXPECT_EQ(counting.Count("glBufferSubData"), int(list.GetCount()));
    GLint bound = 0;
    api.gl.glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 3, &bound);
    EXPECT_EQ(uint32_t(bound), list.GetEntry(index).buffer);

    // The same matrix written twice marks the buffer dirty once.
    Matrix4x4f modelView;
    for (int i = 0; i < 16; ++i)
        modelView.m_Data[i] = float(i) * 0.5f;
    counting.Reset();
    list.SetData(index, 64, modelView.m_Data, 64);
    EXPECT_EQ(list.GetEntry(index).dirty, 1);
    list.Update(api);
    list.SetData(index, 64, modelView.m_Data, 64);
    EXPECT_EQ(list.GetEntry(index).dirty, 0);
    list.Update(api);
    EXPECT_EQ(counting.Count("glBufferSubData"), 1);
    EXPECT_EQ(memcmp(list.GetEntry(index).data + 64, modelView.m_Data, 64), 0);

    // A single word compares as one value; writes past the end are refused.
    const float word = 2.0f;
    list.SetData(index, 0, &word, 4);
    EXPECT_EQ(list.GetEntry(index).dirty, 1);
    list.Update(api);
    list.SetData(index, 0, &word, 4);
    EXPECT_EQ(list.GetEntry(index).dirty, 0);
    list.SetData(index, 120, modelView.m_Data, 16);
    EXPECT_EQ(list.GetEntry(index).dirty, 0);

    // Without a binding point the buffer is uploaded but not bound.
    list.ResetBindings();
    EXPECT_EQ(list.GetEntry(index).binding, -1);
    counting.Reset();
    list.Update(api);
    EXPECT_EQ(counting.Count("glBindBufferBase"), 0);
}
