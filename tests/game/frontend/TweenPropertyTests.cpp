// Tween properties on real transforms and materials: relative and from-mode
// values, shortest and raw Euler turns, duplicate refusal, colour offsets and
// the shake's rhythm and return to its base.
#include "TweenTestSupport.h"
#include "render/shaders/FastPropertyName.h"
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/Material.h"
#include "scene/GameObjectUtility.h"
#include "scriptapi/engine/MeshBindings.h"

namespace tweentest
{
namespace
{
using PropertyTest = TweenTest;

// The same offset (0, 2, 0), flagged relative, is read in two ways. To adds it to the start, (1,
// 1, 1) + (0, 2, 0) = (1, 3, 1). From takes it as an absolute starting point and runs back to
// where the transform stood.
TEST_F(PropertyTest, RelativePositionAndFromMode)
{
    QE::Transform* target = NewTarget("Relative", V(1, 1, 1));
    TweenManager::To(target, 1.0f, TweenConfig::New()->Position(V(0, 2, 0), true));
    // One pass as long as the tween brings it to its end, so no frames or clock are needed here.
    TweenManager::RunPass(UpdateType::Update, 1.0f);
    ExpectNear(target->get_position(), V(1, 3, 1));

    QE::Transform* from = NewTarget("From", V(1, 1, 1));
    // The configuration is kept in a local because From sets isFrom on this very object, which the
    // last check reads.
    TweenConfig* config = TweenConfig::New()->Position(V(0, 2, 0), true);
    TweenManager::From(from, 1.0f, config);
    ExpectNear(from->get_position(), V(0, 2, 0)); // shown at once, relative flag ignored
    TweenManager::RunPass(UpdateType::Update, 1.0f);
    // The end value is the position the transform had before From moved it, so From must read it
    // before it writes.
    ExpectNear(from->get_position(), V(1, 1, 1));
    EXPECT_TRUE(config->isFrom) << "From marks the configuration it was given";
}

// Both transforms turn from 350 to 10 degrees about y. The plain difference is 10 - 350 = -340.
// The raw property keeps that, while the Euler property wraps it to the shorter +20.
TEST_F(PropertyTest, EulerAnglesTakeTheShortWayRawAnglesDoNot)
{
    QE::Transform* shortWay = NewTarget("Euler");
    QE::Transform* rawWay = NewTarget("Raw");
    shortWay->set_eulerAngles(V(0, 350, 0));
    rawWay->set_eulerAngles(V(0, 350, 0));
    Tween* euler = TweenManager::To(shortWay, 1.0f, TweenConfig::New()->EulerAngles(V(0, 10, 0), false));
    Tween* raw = TweenManager::To(rawWay, 1.0f, TweenConfig::New()->RawEulerAngles(V(0, 10, 0), false));
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    // These casts are unchecked. They hold because each configuration added exactly one property,
    // so index 0 has the type named by the call that made it.
    auto* eulerProperty = static_cast<EulerAnglesProperty*>(ListAt(euler->properties, 0));
    auto* rawProperty = static_cast<RawEulerAnglesProperty*>(ListAt(raw->properties, 0));
    EXPECT_NEAR(eulerProperty->changeValue.y, 20.0f, 1e-3f);
    EXPECT_NEAR(rawProperty->changeValue.y, -340.0f, 1e-3f);
    EXPECT_NEAR(rawWay->get_eulerAngles().y, 180.0f, 1e-2f) << "half of -340 from 350";
    // Half of +20 from 350 is 360, which can read back as just above 0 or just below 360. Both are
    // accepted, since they are the same angle.
    const float half = shortWay->get_eulerAngles().y;
    EXPECT_TRUE(std::abs(half) < 1e-2f || std::abs(half - 360.0f) < 1e-2f) << half;

    QE::Transform* relative = NewTarget("RelativeEuler");
    relative->set_eulerAngles(V(0, 30, 0));
    TweenManager::To(relative, 1.0f, TweenConfig::New()->EulerAngles(V(0, 90, 0), true));
    // RunPass steps the tweens of the whole class, so the two above move on as well. Their
    // transforms are not read again.
    TweenManager::RunPass(UpdateType::Update, 1.0f);
    // The relative turn is added to the starting angle: 30 + 90 = 120.
    EXPECT_NEAR(relative->get_eulerAngles().y, 120.0f, 1e-2f);
}

// Six of the ten properties survive. The second world position, the raw Euler angles, the vector
// scale and the second position shake are dropped. World and local position count as different,
// and so do shakes of different channels, but the two Euler kinds exclude each other.
TEST_F(PropertyTest, DuplicatePropertiesAreDroppedWithAMessage)
{
    QE::Transform* target = NewTarget("Target");
    TweenConfig* config = TweenConfig::New()
                              ->Position(V(1, 0, 0), false)
                              ->Position(V(2, 0, 0), false)
                              ->LocalPosition(V(3, 0, 0), false)
                              ->EulerAngles(V(0, 10, 0), false)
                              ->RawEulerAngles(V(0, 20, 0), false)
                              ->Scale(2.0f, false)
                              ->Scale(V(2, 2, 2), false)
                              ->Shake(V(1, 1, 1), ShakePosition, 0, false)
                              ->Shake(V(1, 1, 1), ShakeScale, 0, false)
                              ->Shake(V(2, 2, 2), ShakePosition, 0, false);
    // The configuration accepts all ten. Duplicates are refused only when To builds the tween from
    // it.
    EXPECT_EQ(ListCount(config->properties), 10);
    Tween* tween = TweenManager::To(target, 1.0f, config);
    EXPECT_EQ(ListCount(tween->properties), 6) << "world, local, Euler, scale and two shake kinds";
    // Messages takes the entries out of the log, so each later call counts only what was logged
    // since this one.
    const std::vector<std::string> messages = Messages();
    EXPECT_EQ(messages.size(), 4u);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    for (const std::string& message : messages)
        EXPECT_EQ(message.rfind("Tween property already present: ", 0), 0u) << message;

    // A GameObject is no target for a transform property.
    Tween* wrongTarget = TweenManager::To(target->get_gameObject(), 1.0f, TweenConfig::New()->Scale(2.0f, false));
    // A property that does not fit is left out with one message, and the tween is still made, with
    // an empty list.
    EXPECT_EQ(ListCount(wrongTarget->properties), 0);
    EXPECT_EQ(Messages().size(), 1u);

    // A second tween from the same configuration gets clones.
    Tween* second = TweenManager::To(NewTarget("Second"), 1.0f, config);
    ASSERT_EQ(ListCount(second->properties), 6);
    // A property holds a single ownerTween, so two tweens sharing one object would overwrite each
    // other's owner.
    EXPECT_NE(ListAt(second->properties, 0), ListAt(tween->properties, 0));
    EXPECT_EQ(ListAt(second->properties, 0)->ownerTween, second);
    Messages();
}

// The offset (0, 0, 0, -1) is added to (0.2, 0.4, 0.6, 1), so alpha runs from 1 to 0 and the other
// channels must come out unchanged.
TEST_F(PropertyTest, RelativeColourLowersAlphaOnly)
{
    Quarn::Material* material = Produce<Quarn::Material>();
    // A material without a shader holds the colours its saved properties name.
    Quarn::QuarnPropertySheet& saved = material->GetSavedProperties();
    // Saved colours are keyed by property ID, so the name is turned into its ID first.
    saved.m_Colors[FastPropertyName(QE::Shader::PropertyToID(mrt::StringNew("_TintColor")))] =
        Quarn::QuarnSavedColor{0.2f, 0.4f, 0.6f, 1.0f};
    saved.m_Colors[FastPropertyName(QE::Shader::PropertyToID(mrt::StringNew("_Color")))] =
        Quarn::QuarnSavedColor{0.0f, 0.0f, 0.0f, 1.0f};
    auto* wrapper = static_cast<QE::Material*>(GetOrCreateScriptingObject(material));
    ASSERT_NE(wrapper, nullptr);
    mrt::String* tint = mrt::StringNew("_TintColor");
    wrapper->SetColor(tint, QE::Color(0.2f, 0.4f, 0.6f, 1.0f));
    // The third property differs from the first in value and in its relative flag, yet the name
    // alone makes it a duplicate. The first one stays: had the absolute white won, red would end
    // at 1 and alpha would not fall.
    Tween* tween = TweenManager::To(
        wrapper, 1.0f,
        TweenConfig::New()
            ->MaterialColor(QE::Color(0, 0, 0, -1), MaterialColorName::TintColor, true)
            ->MaterialColor(QE::Color(1, 1, 1, 1), MaterialColorName::Color, false)
            ->MaterialColor(QE::Color(1, 1, 1, 1), MaterialColorName::TintColor, false));
    EXPECT_EQ(ListCount(tween->properties), 2) << "different names run together, the same name is a duplicate";
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    // Half way, alpha is 1 + 0.5 * -1 = 0.5.
    EXPECT_NEAR(wrapper->GetColor(tint).a, 0.5f, 1e-5f);
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    const QE::Color end = wrapper->GetColor(tint);
    EXPECT_NEAR(end.a, 0.0f, 1e-6f);
    EXPECT_NEAR(end.r, 0.2f, 1e-6f);
    EXPECT_NEAR(end.g, 0.4f, 1e-6f);
    EXPECT_NEAR(end.b, 0.6f, 1e-6f);
    // The absolute colour went from black to white in the same two passes, so both properties ran
    // side by side.
    EXPECT_NEAR(wrapper->GetColor(mrt::StringNew("_Color")).r, 1.0f, 1e-6f);
    Messages();
}

// A shake with interval 3 moves its target on passes 3, 6 and 9 and leaves it alone in between.
// Nine passes of 0.05 make 0.45 seconds, so the tween of one second is still shaking throughout
// and its return to the base does not disturb the count.
TEST_F(PropertyTest, ShakeEveryThirdTickAndBackAtItsBase)
{
    QE::Transform* target = NewTarget("Shaken", V(1, 2, 3));
    Tween* tween = TweenManager::To(target, 1.0f, TweenConfig::New()->Shake(V(1, 1, 1), ShakePosition, 3, false));
    tween->removeWhenComplete = false;
    std::vector<int> moved;
    QE::Vector3 last = target->get_position();
    for (int tick = 1; tick <= 9; ++tick)
    {
        TweenManager::RunPass(UpdateType::Update, 0.05f);
        const QE::Vector3 now = target->get_position();
        // The comparison is exact on purpose: a pass without a shake must not touch the position,
        // and a move of any size counts.
        if (now.x != last.x || now.y != last.y || now.z != last.z)
            moved.push_back(tick);
        last = now;
    }
    EXPECT_EQ(moved, (std::vector<int>{3, 6, 9}));

    QE::Transform* every = NewTarget("EveryTick", V(1, 2, 3));
    every->set_localScale(V(1, 1, 1));
    // The channels are flags joined with |, so one property shakes position, scale and angles
    // together, here on every pass.
    TweenManager::To(every, 1.0f,
                     TweenConfig::New()->Shake(V(0.5f, 0.5f, 0.5f), ShakePosition | ShakeScale | ShakeEulerAngles, 1, true));
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    // Two passes of 0.5 complete the tween. The base must be written back exactly, so these checks
    // allow no tolerance.
    EXPECT_EQ(every->get_position().x, 1.0f);
    EXPECT_EQ(every->get_position().y, 2.0f);
    EXPECT_EQ(every->get_position().z, 3.0f);
    EXPECT_EQ(every->get_localScale().x, 1.0f);

    QE::Transform* none = NewTarget("NoChannels", V(4, 4, 4));
    // An empty channel mask selects nothing, so the tween runs without moving its target.
    TweenManager::To(none, 1.0f, TweenConfig::New()->Shake(V(1, 1, 1), 0, 0, false));
    TweenManager::RunPass(UpdateType::Update, 0.5f);
    // This is checked half way, before any return to the base could hide a movement.
    ExpectNear(none->get_position(), V(4, 4, 4), 0.0f);
}

// The back-out ease runs beyond the target value and then returns. The loop samples ten steps and
// keeps the largest x, which must exceed the end value 1 by more than 5 percent.
TEST_F(PropertyTest, BackOutPassesTheEndAndComesBack)
{
    QE::Transform* target = NewTarget("Back");
    TweenManager::To(target, 1.0f, TweenConfig::New()->Position(V(1, 0, 0), false)->SetEaseType(EaseType::BackOut));
    float highest = 0.0f;
    for (int i = 0; i < 10; ++i)
    {
        TweenManager::RunPass(UpdateType::Update, 0.1f);
        highest = std::max(highest, target->get_position().x);
    }
    EXPECT_GT(highest, 1.05f);
    EXPECT_NEAR(target->get_position().x, 1.0f, 1e-5f);
}
} // namespace
} // namespace tweentest

namespace tweentest
{
namespace
{
// A colour tween reaches a material through a game object, a transform or a
// renderer: the renderer's own material copy changes. A game object without a
// renderer raises the runtime's null-reference error when the tween is made.
class ColourTargetTest : public TweenTest
{
protected:
    void TearDown() override
    {
        // This runs first, while the tracked objects and the host still exist, because the base
        // TearDown destroys the objects and shuts the host down.
        Quarn::Material::CleanupClass();
        TweenTest::TearDown();
    }
    // A game object with a mesh renderer drawing a black material.
    Quarn::GameObject& NewRendered(const char* name)
    {
        // The null pointer ends the variable list of component names.
        Quarn::GameObject& object = CreateGameObjectWithComponents(name, "Transform", "MeshRenderer", nullptr);
        object.Activate();
        m_Objects.push_back(&object);
        Quarn::Material* material = Produce<Quarn::Material>();
        material->GetSavedProperties().m_Colors[FastPropertyName(QE::Shader::PropertyToID(mrt::StringNew("_Color")))] =
            Quarn::QuarnSavedColor{0.0f, 0.0f, 0.0f, 1.0f};
        auto* renderer = object.QueryComponent<MeshRenderer>();
        // The slot count is set before the material so that slot 0 exists when it is filled. The
        // slot refers to the material by instance ID.
        renderer->SetMaterialCount(1);
        renderer->SetMaterialID(0, material->GetInstanceID());
        return object;
    }
    template<class W, class T>
    static W* Wrap(T* engineObject)
    {
        // The cast is unchecked, so W must be the script type that belongs to the engine object
        // passed in.
        return static_cast<W*>(GetOrCreateScriptingObject(engineObject));
    }
};

TEST_F(ColourTargetTest, GameObjectTransformAndRendererReachTheRenderersMaterial)
{
    std::vector<QE::Renderer*> renderers;
    std::vector<mrt::Object*> targets;
    for (int kind = 0; kind < 3; ++kind)
    {
        Quarn::GameObject& object = NewRendered("Painted");
        renderers.push_back(Wrap<QE::Renderer>(object.QueryComponent<MeshRenderer>()));
        // Kind 0 targets the game object, 1 its transform and 2 its renderer. The casts give the
        // branches one common type.
        targets.push_back(kind == 0   ? static_cast<mrt::Object*>(Wrap<QE::GameObject>(&object))
                          : kind == 1 ? static_cast<mrt::Object*>(Wrap<QE::Transform>(object.QueryComponent<Transform>()))
                                      : static_cast<mrt::Object*>(renderers.back()));
    }
    for (mrt::Object* target : targets)
        TweenManager::To(target, 1.0f,
                         TweenConfig::New()->MaterialColor(QE::Color(1, 1, 1, 1), MaterialColorName::Color, false));
    EXPECT_EQ(Registered(), 3);
    RunFrame(0.25);
    mrt::String* name = mrt::StringNew("_Color");
    for (QE::Renderer* renderer : renderers)
    {
        QE::Material* instance = renderer->get_material();
        EXPECT_EQ(renderer->get_sharedMaterial(), instance) << "the tween works on the renderer's own copy";
        // A quarter of the way from black to white gives 0.25.
        EXPECT_NEAR(instance->GetColor(name).r, 0.25f, 1e-5f);
    }
    Messages();
}

// The two failures differ. A missing renderer makes To throw, while a component of the wrong kind
// gives a tween without properties and a message.
TEST_F(ColourTargetTest, OtherTargetsAreRefusedAndAMissingRendererRaises)
{
    Quarn::GameObject& bare = NewGameObject("Bare");
    m_Objects.push_back(&bare);
    // The name stays empty if nothing is thrown, so the comparison below fails in that case too.
    std::string raised;
    try
    {
        TweenManager::To(Wrap<QE::GameObject>(&bare), 1.0f,
                         TweenConfig::New()->MaterialColor(QE::Color(1, 1, 1, 1), MaterialColorName::Color, false));
    }
    catch (const mrt::ManagedException& e)
    {
        raised = e.Get()->klass->name;
    }
    EXPECT_EQ(raised, "NullReferenceException");

    // A component that is neither a transform nor a renderer does not fit.
    Quarn::GameObject& filtered = CreateGameObjectWithComponents("Filtered", "Transform", "MeshFilter", nullptr);
    m_Objects.push_back(&filtered);
    // The log is emptied so that the first message read below comes from the next To.
    Messages();
    // Components sit in the order they were named, so index 1 is the mesh filter, after the
    // transform at 0.
    Tween* tween = TweenManager::To(GetOrCreateScriptingObject(&filtered.GetComponentAtIndex(1)), 1.0f,
                                    TweenConfig::New()->MaterialColor(QE::Color(1, 1, 1, 1), MaterialColorName::Color, false));
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(ListCount(tween->properties), 0);
    const std::vector<std::string> messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find("Tween property does not fit the target"), std::string::npos) << messages[0];
}
} // namespace
} // namespace tweentest
