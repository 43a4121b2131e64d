#pragma once
// Screen-space GUI elements for the tests: a GUIText whose drawing is
// recorded and whose screen rectangle the test sets (made by the GUIText
// factory while a fixture runs), and a scene fixture with the engine's
// classes initialised.
#include "core/math/Rect.h"
#include "scene/GameObject.h"
#include "tests/scene/SceneTestSupport.h"
#include "text/GUIText.h"
#include <string>
#include <vector>

namespace mousetest
{
class TestElement : public GUIText
{
public:
    TestElement(MemLabelIdentifier label, ObjectCreationMode mode) : GUIText(label, mode) {}

    void DrawInCamera(const Rectf& cameraPixelRect) override;
    Rectf ScreenRectInCamera(const Rectf&) override { return screenRect; }

    Rectf screenRect;
};

// The names of the game objects of the elements drawn since the last call.
std::vector<std::string> TakeDraws();
// The camera rectangle of the last draw.
Rectf LastDrawRect();

// Makes GUIText components TestElements while alive.
class TestElementFactory
{
public:
    TestElementFactory();
    ~TestElementFactory();

private:
    void* m_Saved;
};

// Game objects with test elements; what a test leaves is destroyed at the end.
class SceneObjects
{
public:
    // An active game object on the layer with a Transform at local z and an
    // enabled test element with the screen rectangle.
    TestElement* AddElement(const char* name, Rectf screenRect = Rectf(), float z = 0.0f, int layer = 0);
    void DestroyElement(TestElement* element);
    void DestroyAll();
    void Keep(Quarn::GameObject& gameObject) { m_GameObjects.push_back(gameObject.GetInstanceID()); }

private:
    std::vector<int> m_GameObjects;
};

// The object registry with every class, initialised (managers, active
// lists, the GUI element set), and the test element factory.
class ElementTest : public scenetest::SceneTest, public SceneObjects
{
protected:
    void SetUp() override;
    void TearDown() override;

private:
    TestElementFactory* m_Factory = nullptr;
};

// Class initialisation as the player does it, for fixtures of their own.
void InitializeClassesForScene();
} // namespace mousetest
