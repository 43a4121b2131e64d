// The shadowed label: its shadow child copies the main mesh at start, and
// texts and sizes reach both meshes from then on.
#include "MenuTestSupport.h"
#include "game/GameLiterals.h"
#include "game/frontend/menus/ShadowText.h"

namespace menutest
{
namespace
{
// Puts the label component on an object with an authored text mesh, runs the first frame, and
// compares the main mesh with the shadow mesh made in that frame. The fixture's builder fills the
// main mesh before it adds the component, and no frame runs until a test asks for one. In that gap
// the tests write text and scale early and see that the meshes change only once the component has
// started.
class ShadowTextTest : public MenuTest
{
protected:
    // A label with its authored text and size, and the component.
    ShadowText* NewShadowText(const char* authored, float characterSize = 0.5f)
    {
        m_Main = NewLabel("Label", authored);
        // The copy test reads the values set from here on back from the shadow mesh, so a change
        // here needs the same change there.
        m_Main->set_characterSize(characterSize);
        m_Main->set_lineSpacing(1.5f);
        m_Main->set_anchor(QE::TextAnchor(4));
        m_Main->set_alignment(QE::TextAlignment::Center);
        m_Main->set_tabSize(6.0f);
        Quarn::GameObject& object = *static_cast<Quarn::GameObject*>(
            static_cast<Quarn::Component*>(m_Main->m_CachedPtr)->GetGameObjectPtr());
        // The layer is set on the label's object alone; the copy test expects the shadow child to
        // carry 5 as well.
        object.SetLayer(5);
        ShadowText* label = Script<ShadowText>(object);
        m_ShadowMaterial = NewMaterial(QE::Color(0, 0, 0, 0.5f));
        label->shadowMaterial = Wrap<QE::Material>(m_ShadowMaterial);
        return label;
    }

    QE::TextMesh* m_Main = nullptr;
    Quarn::Material* m_ShadowMaterial = nullptr;
};

TEST_F(ShadowTextTest, AnEmptyTextTakesTheAuthoredTextAndTheShadowCopiesTheMesh)
{
    ShadowText* label = NewShadowText("Best run");
    EXPECT_EQ(label->shadowMesh, nullptr);
    RunFrame();
    ASSERT_NE(label->shadowMesh, nullptr);
    EXPECT_EQ(Text(label->get_Text()), "Best run");
    QE::TextMesh* shadow = label->shadowMesh;
    EXPECT_EQ(Text(shadow->get_text()), "Best run");
    EXPECT_EQ(shadow->get_characterSize(), 0.5f);
    EXPECT_EQ(shadow->get_lineSpacing(), 1.5f);
    EXPECT_EQ(int(shadow->get_anchor()), 4);
    EXPECT_EQ(shadow->get_alignment(), QE::TextAlignment::Center);
    EXPECT_EQ(shadow->get_tabSize(), 6.0f);
    EXPECT_EQ(shadow->get_font(), m_Main->get_font());

    QE::Transform* child = shadow->get_transform();
    EXPECT_EQ(child->get_parent(), label->get_transform());
    EXPECT_EQ(Text(child->get_gameObject()->get_name()), GameLiterals::kShadowObjectName);
    EXPECT_EQ(child->get_gameObject()->get_layer(), 5);
    tweentest::ExpectNear(child->get_localPosition(), V(0.075f, -0.05f, 0.25f));
    EXPECT_EQ(shadow->GetComponent<QE::Renderer>()->get_sharedMaterial(), Wrap<QE::Material>(m_ShadowMaterial));
    EXPECT_EQ(label->get_Mesh(), m_Main);
}

TEST_F(ShadowTextTest, TextSetBeforeStartWaitsForStartAndThenReachesBothMeshes)
{
    ShadowText* label = NewShadowText("Authored");
    label->set_Text(Str("Early"));
    EXPECT_EQ(Text(m_Main->get_text()), "Authored") << "no mesh is written before start";
    RunFrame();
    EXPECT_EQ(Text(m_Main->get_text()), "Early");
    EXPECT_EQ(Text(label->shadowMesh->get_text()), "Early");
    label->set_Text(Str("Later"));
    EXPECT_EQ(Text(m_Main->get_text()), "Later");
    EXPECT_EQ(Text(label->shadowMesh->get_text()), "Later");
}

TEST_F(ShadowTextTest, ScaleIsRelativeToTheSizeAtStart)
{
    ShadowText* label = NewShadowText("x", 0.5f);
    label->set_Scale(3.0f);
    EXPECT_EQ(m_Main->get_characterSize(), 0.5f) << "no mesh is written before start";
    RunFrame();
    // A size written straight to the mesh is no base for the scale: 0.5 at start times 2 gives
    // 1.0, where 4.0 times 2 would give 8.0. The 3 set before start does not multiply in either.
    m_Main->set_characterSize(4.0f);
    label->set_Scale(2.0f);
    EXPECT_EQ(label->get_Scale(), 2.0f);
    EXPECT_FLOAT_EQ(m_Main->get_characterSize(), 1.0f);
    EXPECT_FLOAT_EQ(label->shadowMesh->get_characterSize(), 1.0f);
}
} // namespace
} // namespace menutest
