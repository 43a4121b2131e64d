/*
 * Copies a texture to the bound framebuffer by drawing two indexed triangles with a small program
 * of its own. The program name doubles as the ready flag: Create returns early when it is set, and
 * Draw does nothing while it is 0. Buffers, uniform location and render states are filled in only
 * after a successful link, so a nonzero program implies that Create got past that point. Destroy
 * puts the fields back to their defaults, after which Create can build everything again.
 */
#include "gfx/gles/BlitShaderGLES.h"
#include "gfx/gles/GLESApi.h"
#include "gfx/gles/FixedFunctionProgramGLES.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "gfx/gles/TexturesGLES.h"

namespace
{
const char kVertexSource[] =
    "attribute mediump vec4 vertex;\nvarying mediump vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
    "    texCoord = vertex.zw;\n}\n";
const char kFragmentSource[] =
    "varying mediump vec2 texCoord;\nuniform sampler2D tex;\nvoid main()\n{\n    gl_FragColor = vec4(texture2D(tex, texCoord).rgb, 1.0);\n}\n";

// Four corners as x, y, u, v. The first is the top left, position (-1, 1) with texture coordinate
// (0, 1), so v grows upwards together with y.
const float kVertices[16] = {-1, 1, 0, 1, -1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1};
const uint16_t kIndices[6] = {0, 1, 2, 2, 3, 0};
}  // namespace

bool BlitShaderGLES::Create(GfxDeviceGLES& device)
{
    if (program != 0)
        return true;
    GLESApi& api = device.GetApi();
    uint32_t vertexShader = api.CompileShader(kGLESShaderVertex, kVertexSource);
    uint32_t fragmentShader = api.CompileShader(kGLESShaderFragment, kFragmentSource);
    // The single & evaluates both checks, so the fragment shader is checked even when the vertex
    // shader has failed.
    const bool compiled = api.CheckShader(vertexShader) & api.CheckShader(fragmentShader);
    if (compiled)
    {
        const uint32_t shaders[kGLESShaderStageCount - 1] = {vertexShader, 0, 0, 0, fragmentShader};
        uint32_t linked = api.CreateProgram(shaders);
        // An attribute binding takes effect at the next link, so it must come before
        // glLinkProgram. Draw relies on "vertex" being attribute 0.
        api.gl.glBindAttribLocation(linked, 0, "vertex");
        api.gl.glLinkProgram(linked);
        if (api.CheckProgram(linked))
            program = linked;
    }
    api.DeleteShader(vertexShader);
    api.DeleteShader(fragmentShader);
    if (program == 0)
        return false;

    textureLocation = api.gl.glGetUniformLocation(program, "tex");
    vertexBuffer = api.CreateBuffer(sizeof(kVertices), kVertices, GL_STATIC_DRAW);
    indexBuffer = api.CreateBuffer(sizeof(kIndices), kIndices, GL_STATIC_DRAW);

    GfxDepthState depth;   // no write, no test
    depthState = device.CreateDepthState(depth);
    GfxStencilState stencil;
    stencil.readMask = 255;
    stencil.writeMask = 255;
    stencil.stencilFuncFront = stencil.stencilFuncBack = 8;   // Always; operations Keep
    stencilState = device.CreateStencilState(stencil);
    GfxBlendState blend;
    blend.renderTargetWriteMask = 15;
    blend.srcBlend = blend.srcBlendAlpha = 1;   // One, Zero
    blendState = device.CreateBlendState(blend);
    GfxRasterState raster;   // no culling
    rasterState = device.CreateRasterState(raster);
    return true;
}

void BlitShaderGLES::Draw(GfxDeviceGLES& device, TextureID texture)
{
    if (program == 0)
        return;
    GLESApi& api = device.GetApi();
    UseProgramGLES(device.GetState(), program, false, 0);
    api.EnableVertexAttribute(0, vertexBuffer, kGLESAttributeFloat, 4, 0, 0, 0);
    // Attributes left enabled by an earlier draw would still be fetched from their own buffers, so
    // the others are switched off.
    for (int attribute = 1; attribute < GLESApi::kMaxVertexAttributes; ++attribute)
        if ((api.GetEnabledAttributes() & (1u << attribute)) != 0)
            api.DisableVertexAttribute(attribute);
    api.BindElementBuffer(indexBuffer);
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    // An ID without a record binds texture name 0, and the quad is still drawn.
    device.BindTextureGLES(record != nullptr ? record->name : 0, 2, 0, 4);
    // glUniform1i writes to the current program, so this depends on the UseProgramGLES call above.
    api.gl.glUniform1i(textureLocation, 0);
    device.SetBlendState(blendState, 0.0f);
    device.SetDepthState(depthState);
    device.SetStencilState(stencilState, 0);
    device.SetRasterState(rasterState);
    api.DrawElements(kPrimitiveTriangles, 0, 6, 0, 1);
    api.BindElementBuffer(0);
}

void BlitShaderGLES::Destroy()
{
    if (GLESApi* api = GetGLESApi())
    {
        api->DeleteProgram(program);
        api->DeleteBuffer(vertexBuffer);
        api->DeleteBuffer(indexBuffer);
    }
    *this = BlitShaderGLES();
}
