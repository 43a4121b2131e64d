/*
 * Runs the icon's throb and its one sound from a single elapsed time, which Update advances and
 * OnEnable resets. Clicks take a separate path: Start binds OpenLink to the button, and OpenLink
 * passes both addresses to OpenUrlNative, which converts them for the native helper.
 */
#include "game/frontend/menus/PromoLink.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/services/GameAudioManager.h"
#include "platform/plugins/native/NativeHelpers.h"
#include <cmath>
#include <string>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
// The text as a zero-terminated UTF-8 copy the native call reads; a null text
// stays null.
struct Utf8Copy
{
    explicit Utf8Copy(mrt::String* text) : present(text != nullptr)
    {
        if (!present)
            return;
        // Four bytes per UTF-16 unit is more than UTF-8 can need, so the conversion cannot
        // overrun. The second resize cuts the buffer to the length written: ten ASCII characters
        // reserve 40 bytes and keep 10.
        bytes.resize(size_t(text->length) * 4);
        bytes.resize(mrt::Utf16ToUtf8(text->chars, size_t(text->length), bytes.data()));
    }
    // The pointer belongs to this copy and ends with it. An empty text gives an empty string, not
    // null.
    const char* get() const { return present ? bytes.c_str() : nullptr; }
    bool present;
    std::string bytes;
};
} // namespace

void PromoLink::Constructor()
{
    url = mrt::StringNew(L::kPromoLinkUrl);
    fallbackUrl = mrt::StringNew(L::kPromoLinkFallbackUrl);
}

void PromoLink::OpenUrlNative(mrt::String* url, mrt::String* fallbackUrl)
{
    // Named locals keep both buffers alive until the native call returns.
    const Utf8Copy first(url);
    const Utf8Copy second(fallbackUrl);
    OpenUrlWithFallback(first.get(), second.get());
}

void PromoLink::Start()
{
    MenuButton* target = Checked(button);
    // Bound in Start and not in OnEnable, where each enabling would add another handler and one
    // click would open the link several times.
    target->onClick = PanelCallback::Combine(
        target->onClick, static_cast<PanelCallback*>(mrt::DelegateNew(
                             mrt::GetClass<PanelCallback>(), this, RequiredMethod(mrt::GetClass<PromoLink>(), "OpenLink", 0))));
}

void PromoLink::OnEnable()
{
    // At zero the sine is zero too, so the throb begins from the scale of 1 set below, without a
    // jump.
    elapsed = 0.0f;
    soundPlayed = false;
    Checked(icon)->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
}

void PromoLink::Update()
{
    elapsed += QE::Time::get_deltaTime();
    // The scale swings between 0.9 and 1.1 about every 2.1 seconds; at 0.52 seconds the sine is
    // near 1 and the scale near 1.1.
    const float s = 1.0f + 0.1f * std::sin(3.0f * elapsed);
    Checked(icon)->set_localScale(QE::Vector3(s, s, s));
    // Frames rarely land on the exact duration, hence the comparison with >=; the flag then keeps
    // later frames from playing the sound again.
    if (!soundPlayed && elapsed >= Checked(panel)->ShowDuration)
    {
        soundPlayed = true;
        Checked(GameAudioManager::get_Instance())->PlayRandomSound(sounds);
    }
}

MRT_CLASS(PromoLink, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PromoLink")
{
    c.Field("panel", &PromoLink::panel);
    c.Field("button", &PromoLink::button);
    c.Field("icon", &PromoLink::icon);
    c.Field("sounds", &PromoLink::sounds);
    c.Field("url", &PromoLink::url);
    c.Field("fallbackUrl", &PromoLink::fallbackUrl);
    c.Field("elapsed", &PromoLink::elapsed, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("soundPlayed", &PromoLink::soundPlayed, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&PromoLink::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&PromoLink::OpenUrlNative>("OpenUrlNative");
    c.Method<&PromoLink::OpenLink>("OpenLink");
    c.Method<&PromoLink::Start>("Start", mrt::kMethodPrivate);
    c.Method<&PromoLink::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&PromoLink::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Game
