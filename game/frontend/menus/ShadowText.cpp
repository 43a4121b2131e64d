/*
 * Draws a label twice, once on the object's own mesh and once on a shadow child that Start builds.
 * Until Start has run, mainMesh is null and the setters only store their value; afterwards they
 * write to both meshes in one call, which keeps label and shadow equal.
 */
#include "game/frontend/menus/ShadowText.h"
#include "game/GameLiterals.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/MeshBindings.h"

namespace Game
{
namespace QE = QuarnEngine;

void ShadowText::Constructor()
{
    shadowOffset = QE::Vector3(0.075f, -0.05f, 0.25f);
    text = mrt::StringNew("");
    sizeScale = 1.0f;
}

void ShadowText::Start()
{
    mainMesh = get_gameObject()->GetComponent<QE::TextMesh>();
    if (mainMesh == nullptr)
        mrt::RaiseNullReference();
    // A text set beforehand wins over the mesh's own; an empty or null one adopts what the mesh
    // already shows, so get_Text is right either way.
    if (text == nullptr || text->length == 0)
        text = mainMesh->get_text();
    else
        mainMesh->set_text(text);

    QE::GameObject* shadow = QE::GameObject::New(mrt::StringNew(GameLiterals::kShadowObjectName));
    shadow->set_layer(get_gameObject()->get_layer());
    QE::Transform* shadowTransform = shadow->get_transform();
    shadowTransform->set_parent(get_transform());
    // Position and rotation are relative to the parent, so they are set after the parenting.
    shadowTransform->set_localPosition(shadowOffset);
    shadowTransform->set_localRotation(QE::Quaternion::get_identity());

    shadowMesh = shadow->AddComponent<QE::TextMesh>();
    // Nothing here adds a renderer directly; it is expected to exist once the text mesh has been
    // added, and its absence raises.
    QE::Renderer* shadowRenderer = shadow->GetComponent<QE::Renderer>();
    if (shadowMesh == nullptr || shadowRenderer == nullptr)
        mrt::RaiseNullReference();
    shadowMesh->set_text(mainMesh->get_text());
    shadowMesh->set_characterSize(mainMesh->get_characterSize());
    shadowMesh->set_lineSpacing(mainMesh->get_lineSpacing());
    shadowMesh->set_anchor(mainMesh->get_anchor());
    shadowMesh->set_alignment(mainMesh->get_alignment());
    shadowMesh->set_tabSize(mainMesh->get_tabSize());
    shadowMesh->set_font(mainMesh->get_font());
    shadowRenderer->set_material(shadowMaterial);

    // Kept unscaled, as the base for every later set_Scale.
    baseCharacterSize = mainMesh->get_characterSize();
}

QE::TextMesh* ShadowText::get_Mesh()
{
    if (QE::Object::op_Implicit(mainMesh))
        return mainMesh;
    return get_gameObject()->GetComponent<QE::TextMesh>();
}

void ShadowText::set_Text(mrt::String* value)
{
    text = value;
    // The stored text is enough here, because Start copies it to the mesh.
    if (!QE::Object::op_Implicit(mainMesh))
        return;
    mainMesh->set_text(value);
    shadowMesh->set_text(value);
}

void ShadowText::set_Scale(float value)
{
    sizeScale = value;
    if (!QE::Object::op_Implicit(mainMesh))
        return;
    // Scaling starts from the base, not the current size, so calls do not add up: with a base of
    // 0.1, a scale of 2 gives 0.2 and a following scale of 1 gives 0.1 again.
    mainMesh->set_characterSize(baseCharacterSize * sizeScale);
    shadowMesh->set_characterSize(baseCharacterSize * sizeScale);
}

MRT_CLASS(ShadowText, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "ShadowText")
{
    c.Field("shadowOffset", &ShadowText::shadowOffset);
    c.Field("shadowMaterial", &ShadowText::shadowMaterial);
    c.Field("text", &ShadowText::text);
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("mainMesh", &ShadowText::mainMesh, kRunTime);
    c.Field("shadowMesh", &ShadowText::shadowMesh, kRunTime);
    c.Field("baseCharacterSize", &ShadowText::baseCharacterSize, kRunTime);
    c.Field("sizeScale", &ShadowText::sizeScale, kRunTime);
    c.Method<&ShadowText::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ShadowText::Start>("Start", mrt::kMethodPrivate);
    c.Method<&ShadowText::get_Text>("get_Text");
    c.Method<&ShadowText::set_Text>("set_Text");
    c.Method<&ShadowText::get_Scale>("get_Scale");
    c.Method<&ShadowText::set_Scale>("set_Scale");
    c.Method<&ShadowText::get_Mesh>("get_Mesh");
}
} // namespace Game
