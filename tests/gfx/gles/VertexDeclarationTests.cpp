/*
 * Checks how attribute names found in vertex shader source are bound to GL locations and vertex
 * channels, and that equal vertex layouts share one declaration. The fixture puts a recording
 * function in place of glBindAttribLocation, so bindings land in gBound and LocationOf finds them
 * there by name. gBound is shared by the whole fixture, so a test that binds twice has to empty it
 * in between.
 */
#include "../device/GfxTestHelpers.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/GLESApi.h"
#include "gfx/gles/VertexDeclarationGLES.h"
#include <utility>

namespace
{
// Records glBindAttribLocation instead of calling GL.
std::vector<std::pair<int, std::string>> gBound;
void GL_APIENTRY RecordBindAttribLocation(GLuint, GLuint location, const GLchar* name)
{
    gBound.emplace_back(int(location), name);
}

class BindVertexAttributesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeMemoryLabelIDs();
        gBound.clear();
        api.gl.glBindAttribLocation = &RecordBindAttribLocation;
        // The caps outlive the test, so the old limit is kept here and put back in TearDown. A
        // limit of 11 admits locations 0 to 10.
        m_SavedLimit = GetGraphicsCaps().gles.maxVertexAttributes;
        GetGraphicsCaps().gles.maxVertexAttributes = 11;
    }
    void TearDown() override { GetGraphicsCaps().gles.maxVertexAttributes = m_SavedLimit; }

    // Returns the first match, or -1 when the name has not been bound since gBound was last
    // cleared.
    int LocationOf(const std::string& name) const
    {
        for (const auto& bound : gBound)
            if (bound.second == name)
                return bound.first;
        return -1;
    }

    GLESApi api;
    ChannelAssigns channels;
    int m_SavedLimit = 0;
};

TEST_F(BindVertexAttributesTest, NamesInTheSourceGetTheirLocationsAndChannels)
{
    const char* source = "in vec4 _glesVertex; in vec4 _glesColor; in vec4 in_COLOR0; in vec4 _glesMultiTexCoord4;";
    ASSERT_TRUE(BindVertexAttributes(api, source, channels, 1));
    EXPECT_EQ(LocationOf("_glesVertex"), 0);
    EXPECT_EQ(LocationOf("_glesColor"), 1);
    // Both spellings of the colour input share location 1, so a source may use either and still
    // read the same channel.
    EXPECT_EQ(LocationOf("in_COLOR0"), 1);
    EXPECT_EQ(LocationOf("_glesMultiTexCoord4"), 7);
    EXPECT_EQ(channels.GetSourceForTarget(0), kShaderChannelVertex);
    EXPECT_EQ(channels.GetSourceForTarget(1), kShaderChannelColor);
    // The fifth texture coordinate has no vertex channel: bound, not assigned.
    EXPECT_EQ(channels.GetSourceForTarget(8), int(ChannelAssigns::kUnbound));
    EXPECT_EQ(LocationOf("_glesNormal"), -1);
}

TEST_F(BindVertexAttributesTest, TangentTakesTheFirstFreeInputWhenMentionedTwice)
{
    // A single mention of TANGENT does not bind the input; the next source has the word more than
    // once.
    ASSERT_TRUE(BindVertexAttributes(api, "in vec4 _glesVertex; // TANGENT", channels, 1));
    EXPECT_EQ(LocationOf("_glesTANGENT"), -1);

    gBound.clear();
    ChannelAssigns withTexCoords;
    const char* source = "_glesMultiTexCoord0 _glesMultiTexCoord1 _glesMultiTexCoord2 _glesMultiTexCoord3 "
                         "#define TANGENT in_TANGENT0\nin vec4 TANGENT;";
    ASSERT_TRUE(BindVertexAttributes(api, source, withTexCoords, 1));
    // Targets and locations are numbered differently: target 8 goes with location 7, the place of
    // the fifth texture coordinate in the test above, which this source leaves free.
    EXPECT_EQ(withTexCoords.GetSourceForTarget(8), kShaderChannelTangent);
    EXPECT_EQ(LocationOf("in_TANGENT0"), 7);

    gBound.clear();
    ChannelAssigns tessellation;
    ASSERT_TRUE(BindVertexAttributes(api, "INTERNALTESSPOS INTERNALTESSPOS", tessellation, 1));
    EXPECT_EQ(LocationOf("_glesInternalTessPos"), 0);
    EXPECT_EQ(tessellation.GetSourceForTarget(0), kShaderChannelVertex);
}

TEST_F(BindVertexAttributesTest, LocationsBeyondTheDeviceLimitFailTheProgram)
{
    GetGraphicsCaps().gles.maxVertexAttributes = 8;
    LogCapture log;
    // The sixth texture coordinate needs a location past 7, the last one a limit of 8 allows.
    EXPECT_FALSE(BindVertexAttributes(api, "_glesVertex _glesMultiTexCoord5", channels, 1));
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0].message, "Shader uses too many vertex attributes for this platform");
    EXPECT_EQ(log.reports[0].mode, int(LogModeError));
    EXPECT_EQ(LocationOf("_glesVertex"), 0);   // rows before stay bound

    gBound.clear();
    BindFixedFunctionVertexAttributes(api, 1);
    EXPECT_EQ(gBound.size(), 8u);   // locations 0-7 of the table
    EXPECT_EQ(LocationOf("_glesMultiTexCoord4"), 7);
    EXPECT_EQ(LocationOf("_glesMultiTexCoord5"), -1);
}

TEST(VertexDeclarationCacheGLESTest, OneDeclarationPerLayout)
{
    InitializeMemoryLabelIDs();
    VertexDeclarationCacheGLES cache;
    VertexChannelsLayout a = {};
    a.channels[kShaderChannelVertex].dimension = 3;
    VertexChannelsLayout b = a;
    b.channels[kShaderChannelColor].dimension = 4;
    b.channels[kShaderChannelColor].format = 2;
    VertexDeclaration* first = cache.GetVertexDeclaration(a);
    EXPECT_EQ(cache.GetVertexDeclaration(a), first);
    VertexDeclaration* second = cache.GetVertexDeclaration(b);
    EXPECT_NE(second, first);
    EXPECT_EQ(cache.GetCount(), 2u);
    // This compares raw bytes, so any padding counts too; a starts from {} and b is copied from
    // it.
    EXPECT_EQ(memcmp(&static_cast<VertexDeclarationGLES*>(second)->GetLayout(), &b, sizeof(b)), 0);
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0u);
}
}  // namespace
