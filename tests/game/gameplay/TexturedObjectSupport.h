#pragma once
// Objects that draw a mesh with a textured material on the slope harness: a
// mesh filter and a mesh renderer whose material shows a main texture of the
// given size (or no texture at all).
#include "render/shaders/FastPropertyName.h"
#include "scene/GameObject.h"
#include "render/shaders/Material.h"
#include "render/textures/Texture2D.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/engine/RenderingBindings.h"
#include <gtest/gtest.h>

namespace gameplaytest
{
template<class Base>
class TexturedObjectTest : public Base
{
protected:
    // The object with its filter and renderer; its material has a main
    // texture of width x height pixels unless textured is false.
    Quarn::GameObject& NewTexturedObject(const char* name, int width, int height, bool textured = true)
    {
        namespace QE = QuarnEngine;
        Quarn::GameObject& object = this->Track(this->NewGameObject(name));
        QE::GameObject* wrapper = this->template Wrap<QE::GameObject>(&object);
        wrapper->AddComponent<QE::MeshFilter>();
        QE::MeshRenderer* renderer = wrapper->AddComponent<QE::MeshRenderer>();
        if (textured)
        {
            Texture2D* texture = this->template Produce<Texture2D>();
            EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGB24, 0, 1));
            Quarn::Material* material = this->template Produce<Quarn::Material>();
            // The material's saved main-texture slot, as a shader declares it.
            material->GetSavedProperties()
                .m_TexEnvs[FastPropertyName(QE::Shader::PropertyToID(mrt::StringNew("_MainTex")))];
            QE::Material* managed = this->template Wrap<QE::Material>(material);
            managed->set_mainTexture(this->template Wrap<QE::Texture>(texture));
            renderer->set_material(managed);
        }
        return object;
    }
};
} // namespace gameplaytest
