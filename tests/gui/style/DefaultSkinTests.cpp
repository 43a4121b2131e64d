// The default skin as the data builder writes it into the default resources:
// loaded by the style module, installed by GUI.skin = null, its twenty
// styles found by name with backgrounds that tell the states apart.
#include "StyleTestSupport.h"
#include "files/BuiltinResources.h"
#include "files/FileSystem.h"
#include "gui/GUIState.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassIDs.h"
#include "scriptapi/gui/GUI.h"
#include "scriptapi/gui/GUISkin.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scripting/MonoBehaviour.h"
#include "serialize/PersistentManager.h"
#include "tests/support/DefaultResources.h"
#include "tests/support/TempFolder.h"
#include <set>

namespace QE = QuarnEngine;

namespace
{
class DefaultSkinTest : public styletest::StyleTest
{
protected:
    void SetUp() override
    {
        StyleTest::SetUp();
        CreateFileSystem();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        GetBuiltinResourceTable().UnloadAllResources();
        CleanupPersistentManager();
        DestroyFileSystem();
        StyleTest::TearDown();
    }
};

TEST_F(DefaultSkinTest, TheDefaultResourcesHoldTheSkinThatGUISkinNoneInstalls)
{
    TempFolder folder;
    const ProgramRun made = UseDefaultResourcesOf(QUARN_MAKE_DATA_PROGRAM, folder / "Data");
    ASSERT_EQ(made.status, 0) << made.output;

    // The 26 skin textures (local IDs 11001 to 11026) load, each its own.
    std::set<int> textures;
    for (const BuiltinResourceTable::Resource& resource : GetBuiltinResourceTable().GetResources())
    {
        if (resource.localID < 11001 || resource.localID > 11026)
            continue;
        Texture2D* texture = GetBuiltinResourceTable().GetResource<Texture2D>(resource.name);
        ASSERT_NE(texture, nullptr) << resource.name;
        EXPECT_GT(texture->GetDataWidth(), 0) << resource.name;
        textures.insert(texture->GetInstanceID());
    }
    EXPECT_EQ(textures.size(), 26u);
    ASSERT_NE(GetBuiltinResourceTable().GetResource<Texture2D>("GameSkin/slidert humb hover.png"), nullptr);

    MonoBehaviour* behaviour = GetDefaultGUISkin(0);
    ASSERT_NE(behaviour, nullptr);
    auto* skin = static_cast<QE::GUISkin*>(mrt::IsInstance(static_cast<mrt::Object*>(behaviour->GetInstance()),
                                                            mrt::GetClass<QE::GUISkin>()));
    // Loaded whole, with nothing reported.
    for (const scenetest::LogEntry& e : scenetest::TakeLog())
        ADD_FAILURE() << e.message;
    ASSERT_NE(skin, nullptr);

    // GUI.skin = null inside a GUI call installs the default skin.
    GetGUIState().m_OnGUIDepth = 1;
    QE::GUI::set_skin(nullptr);
    EXPECT_EQ(QE::GUI::get_skin(), skin);
    GetGUIState().m_OnGUIDepth = 0;

    const char* styles[] = {"box",
                            "button",
                            "toggle",
                            "label",
                            "window",
                            "textfield",
                            "textarea",
                            "horizontalslider",
                            "horizontalsliderthumb",
                            "verticalslider",
                            "verticalsliderthumb",
                            "horizontalscrollbar",
                            "horizontalscrollbarthumb",
                            "horizontalscrollbarleftbutton",
                            "horizontalscrollbarrightbutton",
                            "verticalscrollbar",
                            "verticalscrollbarthumb",
                            "verticalscrollbarupbutton",
                            "verticalscrollbardownbutton",
                            "scrollview"};
    std::set<QE::GUIStyle*> found;
    for (const char* name : styles)
    {
        QE::GUIStyle* style = skin->FindStyle(sat::Str(name));
        ASSERT_NE(style, nullptr) << name;
        found.insert(style);
    }
    EXPECT_EQ(found.size(), 20u);

    // The button's states show the button textures.
    const ::GUIStyle& button = *static_cast<::GUIStyle*>(skin->m_Button->m_Ptr);
    EXPECT_EQ(button.m_Normal.GetBackground(), GetBuiltinResourceTable().GetResource<Texture2D>("GameSkin/button.png"));
    EXPECT_EQ(button.m_Hover.GetBackground(),
              GetBuiltinResourceTable().GetResource<Texture2D>("GameSkin/button hover.png"));
    EXPECT_EQ(button.m_Active.GetBackground(),
              GetBuiltinResourceTable().GetResource<Texture2D>("GameSkin/button active.png"));
    EXPECT_EQ(button.m_Border.m_Left, 4);
}
} // namespace
