// The canvas fuzz entry over fixed inputs: the canvas scene in both byte
// orders, with and without type trees, damaged copies of it and garbage.
// Each must load or be refused, run the canvas steps and be destroyed
// without fault; the undamaged scene nests its panel canvas and finds the
// camera of its camera-mode canvas.
#include "CanvasFuzzEntry.h"
#include "CanvasTestSupport.h"
#include "files/FileSystem.h"
#include "scripting/MonoBehaviour.h"
#include "serialize/PersistentManager.h"
#include "tests/serialize/SceneFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <string>

using namespace canvastest;

namespace
{
class CanvasFuzzRegression : public CanvasFixture
{
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        CreateFileSystem();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        CleanupPersistentManager();
        DestroyFileSystem();
        CanvasFixture::TearDown();
    }
};

TEST_F(CanvasFuzzRegression, WrittenAndDamagedCanvasScenesRunClean)
{
    const std::vector<uint8_t> scene = CanvasWriteScene(false, true);
    const std::vector<int> ids = SceneFuzzLoadAndAwake(scene.data(), scene.size());
    ASSERT_FALSE(ids.empty());
    int canvases = 0;
    for (int id : ids)
        if (Object* object = FindObjectInInstanceIDMap(id); object != nullptr && object->GetClassID() == ClassID::Canvas)
        {
            ++canvases;
            UI::Canvas& canvas = *static_cast<UI::Canvas*>(object);
            if (canvas.GetRenderMode() == UI::Canvas::kScreenSpaceCamera)
            {
                EXPECT_NE(canvas.GetCamera(), nullptr);
                EXPECT_EQ(canvas.GetPlaneDistance(), 12.5f);
            }
            if (canvas.GetOverrideSorting())
            {
                ASSERT_NE(canvas.GetParentCanvas(), nullptr);
                EXPECT_EQ(canvas.GetParentCanvas()->GetSortingOrder(), 3);
                EXPECT_EQ(canvas.GetSortingOrder(), -2);
            }
        }
    EXPECT_EQ(canvases, 4);
    EXPECT_EQ(Manager().GetCanvases().size(), 4u);
    SceneFuzzMessageAndDestroy(ids);
    EXPECT_TRUE(Manager().GetCanvases().empty());

    std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string(64, '\0')};
    for (bool big : {false, true})
        for (bool trees : {false, true})
        {
            const std::vector<uint8_t> file = CanvasWriteScene(big, trees);
            AppendWithDamagedCopies(inputs, std::string(file.begin(), file.end()), 0, 11, 64, char(0xA5));
        }
    for (const std::string& input : inputs)
        CanvasFuzzRun(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    WriteFuzzSeeds("canvas-seed", inputs);
}
} // namespace
