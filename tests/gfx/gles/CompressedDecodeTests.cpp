// The software ETC2 decoder against the GL driver: random blocks (every bit
// pattern is a valid block) are uploaded as compressed textures, drawn with
// nearest texel fetches into an RGBA8 framebuffer, read back and compared
// with what DecompressNativeTextureFormat makes of the same bytes.
#include "GLESTestSupport.h"
#include "render/textures/TextureDecompression.h"
#include "render/textures/TextureFormat.h"
#include <random>
#include <sstream>
#include <vector>

namespace
{
// Produces the reference side of the comparison: the bytes are uploaded, drawn one texel per pixel
// and read back. The GL functions are called directly and not through the device, so the drawing
// method has to set all the state it depends on.
class CompressedDecodeTest : public GLESDeviceTest
{
protected:
    // Draws the compressed image (size x size texels) into an RGBA8 target
    // and reads it back, row 0 first.
    std::vector<uint8_t> DrawWithDriver(GLenum internalFormat, int size, const std::vector<uint8_t>& data)
    {
        const GLESEntryPoints& gl = m_Device->GetApi().gl;
        std::vector<uint8_t> pixels(size_t(size) * size * 4, 0);

        GLuint textures[2];
        gl.glGenTextures(2, textures);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, textures[0]);
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // GL checks the byte count against the format: 256 x 256 texels with 8 bytes per block
        // must be exactly 64 * 64 * 8 = 32768.
        gl.glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, size, size, 0, GLsizei(data.size()), data.data());
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR)) << "upload";
        // The default minifying filter expects mipmaps. With a single level the texture would be
        // incomplete and its fetches would not give the image, hence this filter and the maximum
        // level of 0.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

        gl.glBindTexture(GL_TEXTURE_2D, textures[1]);
        // Eight bits per channel hold the decoded values exactly, so the comparison needs no
        // tolerance.
        gl.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, size, size);
        GLuint framebuffer;
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[1], 0);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

        const GLuint program = MakeProgram(gl);
        gl.glUseProgram(program);
        gl.glUniform1i(gl.glGetUniformLocation(program, "image"), 0);
        // The target texture was bound to the same unit last. Without this call the shader would
        // sample the image it is drawing into.
        gl.glBindTexture(GL_TEXTURE_2D, textures[0]);
        gl.glBindVertexArray(0);
        // Each of these could drop or alter a fragment; dithering is even on by default in GL.
        for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_CULL_FACE, GL_DITHER})
            gl.glDisable(cap);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glViewport(0, 0, size, size);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // Window row 0 fetched texel row 0, so the pixels come back in upload order and need no
        // flip.
        gl.glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR)) << "draw";

        gl.glUseProgram(0);
        gl.glDeleteProgram(program);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &framebuffer);
        gl.glDeleteTextures(2, textures);
        return pixels;
    }

    // Vertex ids 0, 1 and 2 give p = (0,0), (2,0) and (0,2), hence the positions (-1,-1), (3,-1)
    // and (-1,3). That triangle contains the whole clip square, and no vertex buffer is needed.
    // The caller deletes the program.
    static GLuint MakeProgram(const GLESEntryPoints& gl)
    {
        // One triangle over the whole target; each fragment fetches the texel
        // under it.
        const char* vertex = "#version 300 es\n"
                             "void main() {\n"
                             "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
                             "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
                             "}\n";
        // Fragment centres lie at half values, so cutting 5.5 to 5 gives the texel index.
        // texelFetch does no filtering.
        const char* fragment = "#version 300 es\n"
                               "precision highp float;\n"
                               "uniform highp sampler2D image;\n"
                               "out vec4 color;\n"
                               "void main() { color = texelFetch(image, ivec2(gl_FragCoord.xy), 0); }\n";
        const GLuint program = gl.glCreateProgram();
        for (auto [type, text] : {std::pair{GLenum(GL_VERTEX_SHADER), vertex}, std::pair{GLenum(GL_FRAGMENT_SHADER), fragment}})
        {
            const GLuint shader = gl.glCreateShader(type);
            gl.glShaderSource(shader, 1, &text, nullptr);
            gl.glCompileShader(shader);
            GLint compiled = 0;
            gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
            EXPECT_EQ(compiled, GL_TRUE);
            gl.glAttachShader(program, shader);
            // GL keeps an attached shader until the program is deleted, so it can be given up
            // here.
            gl.glDeleteShader(shader);
        }
        gl.glLinkProgram(program);
        GLint linked = 0;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        return program;
    }
};

TEST_F(CompressedDecodeTest, ETC2MatchesTheDriverBitForBit)
{
    CreateDevice(kGfxLevelES3);
    // 64 x 64 blocks per format.
    const int size = 256;
    const struct
    {
        int format;
        GLenum internalFormat;
        int blockBytes;
    } formats[] = {
        {kTexFormatETC2_RGB, GL_COMPRESSED_RGB8_ETC2, 8},
        {kTexFormatETC2_RGBA1, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 8},
        {kTexFormatETC2_RGBA8, GL_COMPRESSED_RGBA8_ETC2_EAC, 16},
    };
    // The fixed seed makes each run test the same blocks, so a mismatch can be reproduced.
    std::mt19937 random(2026);
    for (const auto& f : formats)
    {
        std::vector<uint8_t> data(size_t(size / 4) * (size / 4) * f.blockBytes);
        for (uint8_t& b : data)
            b = uint8_t(random());
        const std::vector<uint8_t> driver = DrawWithDriver(f.internalFormat, size, data);
        std::vector<uint8_t> ours(driver.size(), 0);
        ASSERT_TRUE(DecompressNativeTextureFormat(f.format, size, size, data.data(), data.size(), size, size, ours.data()));

        int mismatched = 0;
        std::ostringstream first;
        for (int by = 0; by < size / 4; ++by)
            for (int bx = 0; bx < size / 4; ++bx)
            {
                bool same = true;
                // Compares four rows of 16 bytes. For bx = 1, by = 2, y = 1 the row is 9, and the
                // range starts at (9 * 256 + 4) * 4 = 9232 and ends before 9248.
                for (int y = 0; y < 4 && same; ++y)
                    same = std::equal(ours.begin() + ((by * 4 + y) * size + bx * 4) * 4,
                                      ours.begin() + ((by * 4 + y) * size + bx * 4 + 4) * 4,
                                      driver.begin() + ((by * 4 + y) * size + bx * 4) * 4);
                if (same)
                    continue;
                // Counts all differing blocks but writes out only the first, which keeps the
                // failure message readable.
                if (mismatched++ == 0)
                {
                    first << "block " << bx << "," << by << " bytes";
                    // Blocks are stored row by row: block 1 of row 2 with 8 bytes each starts at
                    // (2 * 64 + 1) * 8 = 1032.
                    const size_t offset = size_t(by * (size / 4) + bx) * f.blockBytes;
                    for (int i = 0; i < f.blockBytes; ++i)
                        first << " " << std::hex << int(data[offset + i]) << std::dec;
                    for (int y = 0; y < 4; ++y)
                        for (int x = 0; x < 4; ++x)
                        {
                            const size_t p = size_t((by * 4 + y) * size + bx * 4 + x) * 4;
                            first << "\n  (" << x << "," << y << ") ours " << int(ours[p]) << " " << int(ours[p + 1])
                                  << " " << int(ours[p + 2]) << " " << int(ours[p + 3]) << " driver " << int(driver[p])
                                  << " " << int(driver[p + 1]) << " " << int(driver[p + 2]) << " " << int(driver[p + 3]);
                        }
                }
            }
        EXPECT_EQ(mismatched, 0) << "format " << f.format << ": " << first.str();
    }
}
} // namespace
