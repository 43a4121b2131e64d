#pragma once
// Effect components on game objects of the slope harness: an object placed
// and configured while inactive, then enabled, the engine side of a script
// wrapper, and on demand the audio kit's no-sound output with a game audio
// manager whose sound switch starts on.
#include "tests/game/gameplay/GameplayAudioSupport.h"
#include "tests/game/gameplay/slope/SlopeTestSupport.h"
#include <functional>

namespace effecttest
{
using namespace slopetest;

class EffectTest : public gameplaytest::GameplayAudioTest<SlopeTest>
{
protected:
    template<class T>
    T* AddEffect(const char* name, Vector3 at, const std::function<void(T*)>& configure = {})
    {
        Quarn::GameObject& object = Track(NewGameObject(name));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        wrapper->get_transform()->set_position(at);
        T* component = Script<T>(object);
        if (configure)
            configure(component);
        wrapper->SetActive(true);
        return component;
    }
    static void MoveTo(QE::Component* component, Vector3 at) { component->get_transform()->set_position(at); }
};
} // namespace effecttest
