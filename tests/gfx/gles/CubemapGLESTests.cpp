// A cubemap uploaded through the OpenGL ES device: each face of the GL cube
// texture, attached to a framebuffer and read back, holds the colour written
// into that face, and the texture samples with clamped edges.
#include "TextureDrawTest.h"
#include "render/textures/Cubemap.h"
#include <cstring>

namespace
{
class CubemapOnGLESTest : public EngineObjectsOnGLESTest
{
};
} // namespace

TEST_F(CubemapOnGLESTest, EachUploadedFaceHoldsItsOwnColour)
{
    CreateDevice(kGfxLevelES3);
    Texture::InitializeClass();
    const int edge = 4;
    // Six different colours, two with alpha other than 255, so swapped faces and a lost alpha
    // channel both show up.
    const uint8_t colours[6][4] = {{255, 0, 0, 255},   {0, 255, 0, 255}, {0, 0, 255, 255},
                                   {255, 255, 0, 255}, {0, 255, 255, 128}, {40, 80, 120, 200}};
    Cubemap* cubemap = Produce<Cubemap>();
    cubemap->SetName("faces");
    // With this setting at 0 the checks below still expect GL_CLAMP_TO_EDGE both ways.
    cubemap->GetSettings().m_WrapMode = 0;
    ASSERT_TRUE(cubemap->InitTexture(edge, edge, kTexFormatRGBA32, 0, 6));
    SharedTextureData& data = *cubemap->GetTexData();
    // Faces lie one after another in the data, GetImageSize() bytes apart, with 4 bytes per pixel:
    // pixel 5 of face 2 starts at 2 * GetImageSize() + 20.
    for (int face = 0; face < 6; ++face)
        for (int pixel = 0; pixel < edge * edge; ++pixel)
            std::memcpy(data.GetData() + face * data.GetImageSize() + pixel * 4, colours[face], 4);
    cubemap->UploadTexture(false);
    ASSERT_TRUE(cubemap->IsUploaded());

    const GLESEntryPoints& gl = m_Device->GetApi().gl;
    const GLuint name = m_Device->GetNativeTextureID(cubemap->GetTextureID());
    ASSERT_NE(name, 0u);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    GLint wrapS = 0, wrapT = 0;
    gl.glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, &wrapS);
    gl.glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);

    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        // The six GL face targets are consecutive, starting at POSITIVE_X, so the face index used
        // for filling the data picks the matching one. One framebuffer serves them all, its colour
        // attachment replaced each time round.
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), name, 0);
        ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        std::vector<uint8_t> pixels(size_t(edge) * edge * 4, 0);
        // A row is 4 * 4 = 16 bytes, a multiple of 4, so this alignment adds no padding and the
        // pixels fill the buffer exactly.
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.glReadPixels(0, 0, edge, edge, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        ASSERT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        for (int pixel = 0; pixel < edge * edge; ++pixel)
            ASSERT_EQ(std::memcmp(&pixels[size_t(pixel) * 4], colours[face], 4), 0) << "pixel " << pixel;
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &framebuffer);
    // gtest evaluates the message only when the check fails, and then there is a first report to
    // show.
    EXPECT_EQ(m_Log->reports.size(), 0u) << m_Log->reports[0].message;
}
