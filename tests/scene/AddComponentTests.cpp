/*
 * Checks how components are added to game objects by name or class ID, how the creation helpers
 * apply the same rules to a list of names, and how the main camera is found. Results are compared
 * as the ordered list of class names on the object together with the exact error text, which pins
 * down both the components brought in as requirements and their position. On a refused add the
 * object has to stay as it was.
 */
#include "LifecycleTestSupport.h"
#include "scene/ComponentRequirement.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"

using namespace scenetest;

namespace
{
typedef LifecycleTest AddComponentTest;

// Lists the names in component index order, which the tests rely on to see that requirements come
// before the component that needs them.
std::vector<std::string> ClassNames(const Quarn::GameObject& gameObject)
{
    std::vector<std::string> names;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        names.push_back(gameObject.GetComponentAtIndex(i).GetClassName());
    return names;
}

TEST_F(AddComponentTest, RequirementConflictAndMultiplicityRules)
{
    struct Case
    {
        std::vector<const char*> existing;
        const char* add;
        std::vector<std::string> expectedComponents;
        // An empty string means that the add must succeed.
        const char* expectedError;
    };
    // Adding TextMesh to an empty object first brings in Transform and MeshRenderer, so the
    // requested class comes last. A class name may carry the "QuarnEngine." prefix. AudioSource
    // may be added twice, Camera only once.
    const Case cases[] = {
        {{}, "TextMesh", {"Transform", "MeshRenderer", "TextMesh"}, ""},
        {{}, "FlareLayer", {"Transform", "Camera", "FlareLayer"}, ""},
        {{"Transform"}, "QuarnEngine.Camera", {"Transform", "Camera"}, ""},
        {{"AudioSource"}, "AudioSource", {"Transform", "AudioSource", "AudioSource"}, ""},
        {{"TextMesh"},
         "MeshFilter",
         {"Transform", "MeshRenderer", "TextMesh"},
         "Can't add component 'MeshFilter' to g because it conflicts with the existing 'TextMesh' derived component!"},
        {{"Camera"},
         "Camera",
         {"Transform", "Camera"},
         "Can't add component 'Camera' to g because such a component is already added to the game object!"},
        {{"Transform"},
         "Renderer",
         {"Transform"},
         "Cannot add component of type 'Renderer' because it is abstract. Add component of type that is derived from "
         "'Renderer' instead."},
        {{}, "Nope", {}, "Can't add component because class 'Nope' doesn't exist!"},
        {{}, "Mesh", {}, "Can't add component because 'Mesh' is not derived from Component."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.add);
        // The nullptr ends the name list. With no names the object starts without any component,
        // not even a Transform, as the 'Nope' case shows.
        Quarn::GameObject& go = CreateGameObjectWithComponents("g", nullptr);
        for (const char* name : c.existing)
        {
            std::string error;
            ASSERT_NE(AddComponentByName(go, name, &error), nullptr) << error;
        }
        std::string error;
        Quarn::Component* added = AddComponentByName(go, c.add, &error);
        EXPECT_EQ(error, c.expectedError);
        EXPECT_EQ(ClassNames(go), c.expectedComponents);
        if (*c.expectedError == '\0')
        {
            ASSERT_NE(added, nullptr);
            // The returned pointer is the requested component, which sits at the end, and not one
            // of the requirements added before it.
            EXPECT_EQ(added, &go.GetComponentAtIndex(go.GetComponentCount() - 1));
        }
        else
            EXPECT_EQ(added, nullptr);
    }
}

TEST_F(AddComponentTest, RefusalsForGameObjectsBeingDestroyedAndAbstractRequirements)
{
    Quarn::GameObject& go = CreateGameObjectWithComponents("g", "Transform", nullptr);
    std::string error;
    EXPECT_TRUE(CheckRequiredClassNotAbstract(go, ClassID::MeshRenderer, error));
    // An abstract requirement can't be created automatically, so the error lists the concrete
    // renderer classes to choose from.
    EXPECT_FALSE(CheckRequiredClassNotAbstract(go, ClassID::Renderer, error));
    EXPECT_EQ(error, "Adding component failed. Add required component of type 'MeshRenderer' or 'ParticleRenderer' or "
                     "'TrailRenderer' or 'LineRenderer' or 'ParticleSystemRenderer' to the game object 'g' first.");

    // Once destruction has begun, even a valid class such as Camera is refused, and the component
    // count stays at 1.
    go.WillDestroyGameObject();
    EXPECT_EQ(AddComponentResolvingRequirements(go, ClassID::Camera, nullptr, error), nullptr);
    EXPECT_EQ(error, "Can't add component to object that is being destroyed.");
    EXPECT_EQ(go.GetComponentCount(), 1);
}

TEST_F(AddComponentTest, CreatedGameObjects)
{
    Quarn::GameObject& plain = CreateGameObjectWithTransform(nullptr);
    EXPECT_STREQ(plain.GetName(), "New Game Object");
    EXPECT_EQ(ClassNames(plain), (std::vector<std::string>{"Transform"}));
    EXPECT_TRUE(plain.IsActiveInHierarchy());
    EXPECT_TRUE(plain.GetActiveListNode().IsInList());

    // The arguments after the name are the active state and the hide flags. An object created
    // inactive must not enter the active list.
    Quarn::GameObject& hidden = CreateGameObjectWithHideFlags("h", false, 32, "Camera", nullptr);
    EXPECT_FALSE(hidden.IsSelfActive());
    EXPECT_FALSE(hidden.GetActiveListNode().IsInList());
    EXPECT_EQ(hidden.GetHideFlags(), 32);
    EXPECT_EQ(ClassNames(hidden), (std::vector<std::string>{"Transform", "Camera"}));

    // A failing name is logged as an error and the next one is still added.
    ClearLog();
    // The Transform is here because Camera requires it; the unknown name contributes nothing and
    // does not end the list.
    Quarn::GameObject& partial = CreateGameObjectWithComponents("p", "Nope", "Camera", nullptr);
    EXPECT_EQ(ClassNames(partial), (std::vector<std::string>{"Transform", "Camera"}));
    EXPECT_EQ(CountLog("Can't add component because class 'Nope' doesn't exist!"), 1);
}

// The main camera is the first enabled Camera of an active game object tagged
// "MainCamera", in the order objects joined the tagged list.
TEST_F(AddComponentTest, FindMainCameraTakesTheFirstEnabledCameraOfTheTaggedList)
{
    EXPECT_EQ(Quarn::FindMainCamera(), nullptr);

    Quarn::GameObject& untaggedView = CreateGameObjectWithComponents("untagged", "Camera", nullptr);
    Quarn::GameObject& otherTag = CreateGameObjectWithComponents("player", "Camera", nullptr);
    // Tag 5 marks main camera candidates in this test. Tag 6 is a different tag, so this enabled
    // camera must be passed over.
    otherTag.SetTag(6);
    Quarn::GameObject& disabled = CreateGameObjectWithComponents("disabled", "Camera", nullptr);
    disabled.SetTag(5);
    // Index 0 holds the Transform that Camera requires, so the camera is at index 1.
    Behaviour& disabledCamera = static_cast<Behaviour&>(disabled.GetComponentAtIndex(1));
    disabledCamera.SetEnabled(false);
    Quarn::GameObject& noCamera = CreateGameObjectWithComponents("noCamera", "MeshFilter", nullptr);
    noCamera.SetTag(5);
    // Each object so far fails one condition: no tag, another tag, a disabled camera, or no camera
    // at all.
    EXPECT_EQ(Quarn::FindMainCamera(), nullptr);

    Quarn::GameObject& first = CreateGameObjectWithComponents("first", "Camera", nullptr);
    first.SetTag(5);
    Quarn::GameObject& second = CreateGameObjectWithComponents("second", "Camera", nullptr);
    second.SetTag(5);
    // Both cameras qualify, and first wins because it was tagged earlier.
    EXPECT_EQ(Quarn::FindMainCamera(), &first.GetComponentAtIndex(1));

    // Enabling the earlier camera makes it the main one; deactivating its
    // object takes it out of the list.
    disabledCamera.SetEnabled(true);
    // The object kept its place in the tagged list while its camera was off, so it now comes
    // before first.
    EXPECT_EQ(Quarn::FindMainCamera(), &disabledCamera);
    disabled.Deactivate(Quarn::kNormalDeactivate);
    EXPECT_EQ(Quarn::FindMainCamera(), &first.GetComponentAtIndex(1));
    (void)untaggedView;
    (void)second;
}
} // namespace
