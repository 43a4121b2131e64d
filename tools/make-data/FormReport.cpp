// The content's report of the player's forms, compiled into the builder and
// the player beside the game: each frame it looks at the current main
// player and logs its form id (and the form's class) whenever the id
// changes, so a run's log shows the forms it met; it logs each sound the
// player's sound emitter starts (by clip name), and the sound report beside
// an effect or a sprite logs those of its own object's source, so a run's
// log gives the moments of its sounds. They only read what the game keeps.
#include "FormReport.h"
#include "core/log/LogOutput.h"
#include "game/GameLiterals.h"
#include "game/gameplay/player/Player.h"
#include "game/services/SoundComponents.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/core/CoreClasses.h"
#include <algorithm>
#include <string>

namespace QE = QuarnEngine;

namespace Content
{
namespace
{
std::string Utf8(mrt::String* text)
{
    if (text == nullptr)
        return std::string();
    std::string out(size_t(text->length) * 3, '\0');
    out.resize(mrt::Utf16ToUtf8(text->chars, size_t(text->length), out.data()));
    return out;
}

bool SameText(mrt::String* a, mrt::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->length == b->length && std::equal(a->chars, a->chars + a->length, b->chars);
}

// Logs a sound the source starts: a new clip, or its clip again from the
// start, since it was last seen (the watch's state).
template<class Watch>
void ReportStartedSound(QE::AudioSource* source, Watch* watch)
{
    if (!QE::Object::op_Implicit(source))
        return;
    QE::AudioClip* clip = source->get_clip();
    const bool playing = source->get_isPlaying();
    const int32_t sample = playing ? source->get_timeSamples() : 0;
    if (playing && QE::Object::op_Implicit(clip) &&
        (source != watch->lastSource || clip != watch->lastClip || !watch->lastPlaying || sample < watch->lastSample))
        PrintConsole("Report: sound \"%s\" at %.2f s\n", Utf8(clip->get_name()).c_str(),
                     QE::Time::get_realtimeSinceStartup());
    watch->lastSource = source;
    watch->lastClip = clip;
    watch->lastSample = sample;
    watch->lastPlaying = playing;
}

template<class C, class T>
void WatchFields(C& c)
{
    c.Field("lastSource", &T::lastSource, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("lastClip", &T::lastClip, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("lastSample", &T::lastSample, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("lastPlaying", &T::lastPlaying, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
}
} // namespace

void FormReport::Update()
{
    Game::Player* player = Game::Player::get_Current();
    if (!QE::Object::op_Implicit(player))
        return;
    // The player's clock: virtual time on a scripted run, so the same each time.
    const float now = QE::Time::get_realtimeSinceStartup();
    mrt::String* form = Game::Player::CallGetFormId(player);
    if (!SameText(form, lastForm))
    {
        lastForm = form;
        PrintConsole("Report: form %s (%s) at %.2f s\n", Utf8(form).c_str(), player->klass->name, now);
    }
    Game::SoundEmitter* sounds = Game::Player::CallGetSounds(player);
    if (QE::Object::op_Implicit(sounds))
        ReportStartedSound(sounds->Source, this);
}

// A pooled effect is enabled again for each use: it starts unwatched.
void SoundReport::OnEnable()
{
    lastSource = nullptr;
    lastClip = nullptr;
    lastPlaying = false;
    ReportStartedSound(GetComponent<QE::AudioSource>(), this);
}

void SoundReport::Update() { ReportStartedSound(GetComponent<QE::AudioSource>(), this); }

MRT_CLASS(FormReport, QE::MonoBehaviour, GameLiterals::kImage, "", "FormReport")
{
    c.Field("lastForm", &FormReport::lastForm, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    WatchFields<decltype(c), FormReport>(c);
    c.Method<&FormReport::Update>("Update", mrt::kMethodPrivate);
}

MRT_CLASS(SoundReport, QE::MonoBehaviour, GameLiterals::kImage, "", "SoundReport")
{
    WatchFields<decltype(c), SoundReport>(c);
    c.Method<&SoundReport::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&SoundReport::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Content
