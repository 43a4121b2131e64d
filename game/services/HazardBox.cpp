#include "game/services/HazardBox.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Gizmos.h"

namespace Game
{
namespace QE = QuarnEngine;

void HazardBox::Constructor() { Size = QE::Vector2(1.0f, 1.0f); }

void HazardBox::Awake() { HalfSize = QE::Vector2(Size.x * 0.5f, Size.y * 0.5f); }

bool HazardBox::Contains(QE::Vector3 point)
{
    const QE::Vector3 box = get_transform()->get_position();
    const float dx = box.x - point.x;
    const float dy = box.y - point.y;
    return -HalfSize.x <= dx && dx <= HalfSize.x && -HalfSize.y <= dy && dy <= HalfSize.y;
}

void HazardBox::Update()
{
    QE::Component* player = CurrentPlayer();
    if (!QE::Object::op_Implicit(player))
        return;
    if (Contains(player->get_transform()->get_position()))
        HazardContact(player);
}

void HazardBox::OnDrawGizmos()
{
    QE::Gizmos::set_color(QE::Color(1.0f, 0.0f, 0.0f, 1.0f));
    QE::Gizmos::DrawWireCube(get_transform()->get_position(), QE::Vector3(Size.x, Size.y, 0.0f));
}

namespace
{
mrt::Class* PlayerClass()
{
    static mrt::Class* s_Class = nullptr;
    if (s_Class == nullptr)
        if (const mrt::Image* image = mrt::ImageFromName(GameLiterals::kImage))
            s_Class = mrt::ClassFromName(image, "", GameLiterals::kPlayerClassName);
    return s_Class;
}
} // namespace

QE::Component* HazardBox::CurrentPlayer()
{
    mrt::Class* klass = PlayerClass();
    if (klass == nullptr)
        return nullptr; // no player code in this build: no player
    static const mrt::FieldInfo* s_Current = mrt::ClassGetFieldFromName(klass, "Current");
    if (s_Current == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingFieldException", "Player::Current");
    char* statics = mrt::StaticFields<char>(klass);
    return *reinterpret_cast<QE::Component**>(statics + s_Current->offset);
}

void HazardBox::HazardContact(QE::Component* player)
{
    static const mrt::MethodInfo* s_Crash = nullptr;
    if (s_Crash == nullptr)
    {
        s_Crash = mrt::ClassFindMethod(PlayerClass(), "CrashIfPresent", 0, 1);
        if (s_Crash == nullptr)
            mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", "Player::CrashIfPresent");
    }
    mrt::CallVirtual<void>(s_Crash, player);
}

MRT_CLASS(HazardBox, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "HazardBox")
{
    c.Field("Size", &HazardBox::Size);
    c.Field("HalfSize", &HazardBox::HalfSize, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&HazardBox::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&HazardBox::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&HazardBox::Update>("Update", mrt::kMethodPrivate);
    c.Method<&HazardBox::OnDrawGizmos>("OnDrawGizmos", mrt::kMethodPrivate);
    c.Method<&HazardBox::Contains>("Contains");
}
} // namespace Game
