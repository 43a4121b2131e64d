#pragma once
// A text label with a drop shadow: the object's own TextMesh draws the text,
// and a child made at start draws the same text again with a shadow material,
// a little offset. Texts and sizes go through this component so that both
// meshes always agree.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/engine/RenderingBindings.h"
#include "scriptapi/text/TextMeshBindings.h"

namespace Game
{
struct ShadowText : QuarnEngine::MonoBehaviour
{
    // Settings.
    QuarnEngine::Vector3 shadowOffset;
    QuarnEngine::Material* shadowMaterial;
    mrt::String* text;

    // Run-time state.
    QuarnEngine::TextMesh* mainMesh;
    QuarnEngine::TextMesh* shadowMesh;
    float baseCharacterSize;
    float sizeScale;

    void Constructor();
    // Takes the main mesh, fills in the text one way or the other, and makes
    // the shadow child with the main mesh's settings.
    void Start();

    mrt::String* get_Text() const { return text; }
    // Before start only the text is kept; from then on both meshes change.
    void set_Text(mrt::String* value);
    float get_Scale() const { return sizeScale; }
    // The character size of both meshes becomes the size at start times the
    // scale.
    void set_Scale(float value);
    // The main mesh is the object's own text mesh: a label that never was
    // active (so never started) answers it too, for its font and colour.
    QuarnEngine::TextMesh* get_Mesh();
};
} // namespace Game
