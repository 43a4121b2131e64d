/*
 * Swaps the factory in the GUIText class record, so that components added under that class ID are
 * TestElements, whose draws go into a file-wide list that tests drain. The swap writes to the
 * record itself, so it affects each GUIText made while the factory object lives. The fixture
 * initialises the classes before the swap and, at the end, destroys the kept objects before the
 * old factory returns.
 */
#include "MouseTestSupport.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObjectUtility.h"
#include "scene/MessageHandler.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"

namespace mousetest
{
namespace
{
std::vector<std::string> s_Draws;
Rectf s_LastDrawRect;

Object* ProduceTestElement(MemLabelIdentifier label, ObjectCreationMode mode)
{
    void* storage = AllocateWithLabel(sizeof(TestElement), 16, label, 0, "", __LINE__);
    return storage != nullptr ? new (storage) TestElement(label, mode) : nullptr;
}

ClassRecord& GUITextRecord() { return const_cast<ClassRecord&>(*LookupClassInfo(ClassID::GUIText)); }
} // namespace

void TestElement::DrawInCamera(const Rectf& cameraPixelRect)
{
    s_Draws.push_back(GetGameObject().GetName());
    s_LastDrawRect = cameraPixelRect;
}

std::vector<std::string> TakeDraws()
{
    std::vector<std::string> draws;
    // The swap also empties the shared list, so the next call reports later draws only.
    draws.swap(s_Draws);
    return draws;
}

Rectf LastDrawRect() { return s_LastDrawRect; }

TestElementFactory::TestElementFactory() : m_Saved(reinterpret_cast<void*>(GUITextRecord().factory))
{
    GUITextRecord().factory = &ProduceTestElement;
}

TestElementFactory::~TestElementFactory()
{
    // The record may no longer be registered here; GUITextRecord would then dereference null.
    if (LookupClassInfo(ClassID::GUIText) != nullptr)
        GUITextRecord().factory = reinterpret_cast<ObjectFactory>(m_Saved);
}

TestElement* SceneObjects::AddElement(const char* name, Rectf screenRect, float z, int layer)
{
    Quarn::GameObject& gameObject = CreateGameObjectWithTransform(name);
    Keep(gameObject);
    gameObject.SetLayer(layer);
    gameObject.GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 0.0f, z));
    std::string error;
    Quarn::Component* component = AddComponent(gameObject, ClassID::GUIText, nullptr, nullptr, &error);
    EXPECT_EQ(error, "");
    TestElement* element = dynamic_cast<TestElement*>(component);
    EXPECT_NE(element, nullptr);
    if (element != nullptr)
        element->screenRect = screenRect;
    // Activated last, so that layer, z and rectangle are already set when the object becomes
    // active.
    gameObject.Activate();
    return element;
}

void SceneObjects::DestroyElement(TestElement* element)
{
    DestroyObjectWithChecks(&element->GetGameObject(), false);
}

void SceneObjects::DestroyAll()
{
    // Kept as IDs, not pointers: an object that the test already destroyed is not found and is
    // passed over.
    for (int id : m_GameObjects)
        if (Object* object = FindObjectInInstanceIDMap(id))
            DestroyObjectWithChecks(object, false);
    m_GameObjects.clear();
    s_Draws.clear();
}

void InitializeClassesForScene()
{
    CreateMessageDispatchTable();
    RunClassInitializers();
    BuildMessageDispatchTables();
    RunClassPostInitializers();
    Quarn::GameObject::InitializeClass();
}

void ElementTest::SetUp()
{
    SceneTest::SetUp();
    InitializeClassesForScene();
    m_Factory = new TestElementFactory();
}

void ElementTest::TearDown()
{
    DestroyAll();
    delete m_Factory;
    m_Factory = nullptr;
    SceneTest::TearDown();
}
} // namespace mousetest
