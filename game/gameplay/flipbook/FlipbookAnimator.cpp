/*
 * Plays named frame animations on a sprite quad. Play looks up an animation, makes it current and
 * draws its first frame; Update then gathers time, steps frames through AdvanceFrame and redraws
 * once through ApplyFrame. ApplyFrame shows a ready mesh or moves the quad's texture rectangle,
 * and ApplyTracks blends child transforms between frames. When the frames run out, AdvanceFrame
 * chooses what follows, which may call Play again and swap the current animation in the middle of
 * Update. Awake must come before Play, since the quad and the base scale are set there.
 */
#include "game/gameplay/flipbook/FlipbookAnimator.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/services/GameAudioManager.h"
#include "platform/runtime/MrtDictionary.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/audio/AudioBindings.h"
#include "scriptapi/math/Mathf.h"
#include <algorithm>

namespace Game
{
using QuarnEngine::Mathf;
using QuarnEngine::Quaternion;
using QuarnEngine::Rect;
using QuarnEngine::Vector3;

namespace
{
// Awake takes over the slot that SpriteQuad opened for it, while Start and Update open slots of
// their own with the flags below.
constexpr uint16_t kOverrideCallback = mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kEngineCallback =
    mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
constexpr uint16_t kState = mrt::kFieldPublic | mrt::kFieldNotSerialized;

bool IsEmpty(mrt::String* text) { return text == nullptr || text->length == 0; }

bool SameName(mrt::String* a, mrt::String* b)
{
    // A null name matches only another null name, not an empty one.
    if (a == nullptr || b == nullptr)
        return a == b;
    return mrt::corlib::OrdinalEquals(a, b);
}

// Zero means that every frame is drawn from the atlas. A shorter list than FrameCount leaves the
// frames after it to the atlas.
int32_t MeshCount(FlipbookAnimation* animation)
{
    return animation->Meshes != nullptr ? int32_t(animation->Meshes->Length()) : 0;
}

bool HasTracks(FlipbookAnimation* animation) { return animation->Tracks != nullptr && animation->Tracks->Length() > 0; }
} // namespace

void FlipbookKey::Constructor(QuarnEngine::Transform* from)
{
    LocalPosition = from->get_localPosition();
    LocalRotation = from->get_localRotation();
}

void FlipbookTrack::Constructor() { Keys = mrt::ArrayNewOf<FlipbookKey*>(mrt::GetClass<FlipbookKey>(), 0); }

// The defaults give four 32 by 32 frames at 4 frames per second, a loop of one second. The arrays
// start empty, not null.
void FlipbookAnimation::Constructor()
{
    Name = mrt::StringNew("");
    FrameRect = Rect(0.0f, 0.0f, 32.0f, 32.0f);
    FrameCount = 4;
    Fps = 4.0f;
    Loop = true;
    HoldLast = true;
    Tracks = mrt::ArrayNewOf<FlipbookTrack*>(mrt::GetClass<FlipbookTrack>(), 0);
    Meshes = mrt::ArrayNewOf<QuarnEngine::Mesh*>(mrt::GetClass<QuarnEngine::Mesh>(), 0);
}

void FlipbookAnimator::Constructor()
{
    Animations = mrt::ArrayNewOf<FlipbookAnimation*>(mrt::GetClass<FlipbookAnimation>(), 0);
    DefaultAnimation = mrt::StringNew("");
    Speed = 1.0f;
    Queued = mrt::StringNew("");
}

void FlipbookAnimator::Awake()
{
    // This Awake replaces the base one in the virtual slot, so the quad is built only through this
    // call.
    SpriteQuad::Awake();
    // Taken before any Play changes the scale. Play and Stop work from this value, so enlargements
    // do not multiply from one animation to the next.
    BaseScale = get_transform()->get_localScale();
}

void FlipbookAnimator::Start()
{
    // Without this the first real-time step would count all the time since start-up.
    LastRealTime = QuarnEngine::Time::get_realtimeSinceStartup();
    if (!IsEmpty(DefaultAnimation))
        Play(DefaultAnimation, true);
}

namespace
{
// The empty text, made once: playing an animation clears the queued name.
mrt::String* EmptyText()
{
    static mrt::String* const s_Empty = mrt::StringNew("");
    return s_Empty;
}
} // namespace

mrt::String* FlipbookAnimator::get_CurrentName() { return Current != nullptr ? Current->Name : EmptyText(); }

bool FlipbookAnimator::Play(mrt::String* name, bool force)
{
    // Update and AdvanceFrame pass Queued itself as the name. The parameter holds its own pointer,
    // so clearing the field first does not lose the name, and a bad queued name is not tried again
    // on every update.
    Queued = EmptyText();
    if (!force && Current != nullptr && SameName(Current->Name, name))
        return true;
    FlipbookAnimation* found = nullptr;
    // The first match wins when two animations share a name, and null entries are skipped.
    for (int64_t i = 0; Animations != nullptr && i < Animations->Length() && found == nullptr; ++i)
    {
        FlipbookAnimation* candidate = Animations->Items()[i];
        if (candidate != nullptr && SameName(candidate->Name, name))
            found = candidate;
    }
    if (found == nullptr)
        return false;

    QuarnEngine::AudioSource* source = GetComponent<QuarnEngine::AudioSource>();
    // Stops the source only while it holds the clip of the animation being left, so another sound
    // on the same source plays on.
    if (Current != nullptr && Exists(Current->Sound) && Exists(source) &&
        QuarnEngine::Object::CompareObjects(source->get_clip(), Current->Sound->Clip))
        source->Stop();
    Current = found;
    FrameTime = 0.0f;
    // With KeepFrame, frame 5 carries over into an animation of 8 frames, but one of 4 frames
    // begins at its StartFrame.
    if (!(found->KeepFrame && Frame < found->FrameCount))
        Frame = found->StartFrame;
    if (Frame >= MeshCount(found))
    {
        // Frames bigger than the base rectangle draw bigger.
        Vector3 scale = BaseScale;
        // Sizes are relative to UvRect: a 64 pixel frame on a 32 pixel base doubles the x scale. A
        // base width of 0 stands for the whole texture and gives no ratio, so the base scale is
        // kept and the division avoided.
        if (!Mathf::Approximately(UvRect.m_Width, 0.0f))
            scale.x *= found->FrameRect.m_Width / UvRect.m_Width;
        if (!Mathf::Approximately(UvRect.m_Height, 0.0f))
            scale.y *= found->FrameRect.m_Height / UvRect.m_Height;
        get_transform()->set_localScale(scale);
    }
    // Draws at once, since Update would otherwise show the old image until the next frame step.
    ApplyFrame();

    QuarnEngine::AudioClip* clip = SoundAsset::ClipOf(found->Sound);
    GameAudioManager* audio = GameAudioManager::get_Instance();
    // Sound is optional: a missing clip or source, or sound switched off, leaves the animation
    // playing and the result true.
    if (Exists(clip) && Exists(audio) && audio->get_SoundOn() && Exists(source))
    {
        source->set_clip(clip);
        source->set_loop(found->Loop);
        source->Play();
    }
    return true;
}

void FlipbookAnimator::Stop()
{
    // Queued is left alone, so a name queued before Stop starts on the next Update.
    Current = nullptr;
    if (Exists(PresetMesh))
    {
        if (QuarnEngine::MeshFilter* filter = GetFilter(); Exists(filter))
            filter->set_mesh(PresetMesh);
        return;
    }
    get_transform()->set_localScale(BaseScale);
    SetUvRect(UvRect);
}

void FlipbookAnimator::StepBack()
{
    if (Current == nullptr)
        return;
    const int32_t was = Frame;
    // With 4 frames, frame 0 goes to 3 and frame 3 to 2. FrameTime is untouched, so the time
    // already gathered still counts towards the next step forward.
    Frame = was <= 0 ? Current->FrameCount - 1 : was - 1;
}

void FlipbookAnimator::Update()
{
    float dt = QuarnEngine::Time::get_deltaTime();
    if (UseRealTime)
    {
        const float now = QuarnEngine::Time::get_realtimeSinceStartup();
        dt = now - LastRealTime;
        LastRealTime = now;
    }
    // An animation with Fps of 0 or less holds its frame and has no end to wait for, so a queued
    // name replaces it straight away in the branch below.
    if (Current != nullptr && Current->Fps > 0.0f)
    {
        // Speed 0 freezes the animation without clearing it.
        FrameTime += dt * Speed;
        FrameChanged = false;
        // A stall steps several frames and draws only the last.
        while (Current->Fps > 0.0f && FrameTime > 1.0f / Current->Fps)
        {
            // The remainder is kept so the rate does not drift: at 10 frames per second a step of
            // 0.35 seconds advances 3 frames and leaves 0.05. Fps is read again on each pass
            // because AdvanceFrame may have switched the animation; Play then sets FrameTime to 0,
            // which ends the loop.
            FrameTime -= 1.0f / Current->Fps;
            AdvanceFrame();
        }
        if (FrameChanged)
            ApplyFrame();
        else if (HasTracks(Current))
            ApplyTracks();
    }
    else if (!IsEmpty(Queued))
    {
        Play(Queued);
    }
}

void FlipbookAnimator::AdvanceFrame()
{
    Frame += 1;
    if (Frame < Current->FrameCount)
    {
        FrameChanged = true;
        return;
    }
    // At the end a queued name comes before looping, so PlayNext also gets out of an endless loop,
    // but only after the current round is finished.
    if (!IsEmpty(Queued))
    {
        Play(Queued);
        // Play has already drawn the new animation, so Update need not draw it again. If the name
        // was unknown or already current, the check at the end of the method puts the frame back
        // on the last one.
        FrameChanged = false;
    }
    else if (Current->Loop)
    {
        Frame = 0;
        FrameChanged = true;
    }
    else if (Current->HoldLast)
    {
        // FrameChanged is not set, as the last frame is normally on screen. If a stall reached it
        // within the same update, the flag is still true from that step and the frame gets drawn.
        Frame = Current->FrameCount - 1;
    }
    else
    {
        Play(DefaultAnimation);
        FrameChanged = false;
    }
    // Without an animation to hand over to (no default, or the default is
    // the one that ended) the last frame stays: no frame past the end is
    // ever drawn.
    if (Frame >= Current->FrameCount)
        Frame = std::max(0, Current->FrameCount - 1);
}

void FlipbookAnimator::ApplyFrame()
{
    if (Current == nullptr)
        return;
    if (Frame < MeshCount(Current))
    {
        if (QuarnEngine::MeshFilter* filter = GetFilter(); Exists(filter))
            filter->set_mesh(Current->Meshes->Items()[Frame]);
    }
    else
    {
        // Walks the atlas from frame 0. In a texture 128 wide with 32 by 32 frames from (0, 0),
        // frames 0 to 3 fill the first row, frame 4 wraps to (0, 32) and frame 5 lies at (32, 32).
        // Later rows begin at x = 0 even when frame 0 does not.
        Rect rect = Current->FrameRect;
        for (int32_t i = 0; i < Frame; ++i)
        {
            rect.m_X += rect.m_Width;
            if (rect.m_X + rect.m_Width > TextureWidth)
            {
                rect.m_X = 0.0f;
                rect.m_Y += rect.m_Height;
            }
        }
        SetUvRect(rect);
    }
    if (HasTracks(Current))
        ApplyTracks();
    FrameChanged = false;
}

void FlipbookAnimator::ApplyTracks()
{
    // The share of the current frame that has passed: 0.1 seconds at 4 frames per second gives
    // 0.4. Right after Play it is 0, so the children stand exactly on their key.
    const float t = Mathf::Clamp01(FrameTime * Current->Fps);
    for (int64_t i = 0; i < Current->Tracks->Length(); ++i)
    {
        FlipbookTrack* track = Current->Tracks->Items()[i];
        // A track with too few keys for this frame is skipped, and its target keeps the pose it
        // had.
        if (track == nullptr || track->Keys == nullptr || track->Keys->Length() < int64_t(Frame) + 1 ||
            !Exists(track->Target))
            continue;
        const int32_t keyCount = int32_t(track->Keys->Length());
        int32_t next = Frame + 1;
        // After the last key a looping animation blends back to the first one; otherwise the key
        // blends with itself and the child stands still.
        if (next == keyCount)
            next = Current->Loop ? 0 : Frame;
        FlipbookKey* from = track->Keys->Items()[Frame];
        FlipbookKey* to = track->Keys->Items()[next];
        if (from == nullptr || to == nullptr)
            mrt::RaiseNullReference();
        track->Target->set_localPosition(Vector3::Lerp(from->LocalPosition, to->LocalPosition, t));
        track->Target->set_localRotation(Quaternion::Slerp(from->LocalRotation, to->LocalRotation, t));
    }
}

MRT_CLASS(FlipbookKey, mrt::Object, GameLiterals::kImage, "", "FlipbookKey")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("LocalPosition", &FlipbookKey::LocalPosition);
    c.Field("LocalRotation", &FlipbookKey::LocalRotation);
    // Constructor is overloaded, so the cast picks which version each line registers.
    c.Method<static_cast<void (FlipbookKey::*)()>(&FlipbookKey::Constructor)>(".ctor", kCtor);
    c.Method<static_cast<void (FlipbookKey::*)(QuarnEngine::Transform*)>(&FlipbookKey::Constructor)>(".ctor", kCtor);
}

MRT_CLASS(FlipbookTrack, mrt::Object, GameLiterals::kImage, "", "FlipbookTrack")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Target", &FlipbookTrack::Target);
    c.Field("Keys", &FlipbookTrack::Keys);
    c.Method<&FlipbookTrack::Constructor>(".ctor", kCtor);
}

MRT_CLASS(FlipbookAnimation, mrt::Object, GameLiterals::kImage, "", "FlipbookAnimation")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Name", &FlipbookAnimation::Name);
    c.Field("FrameRect", &FlipbookAnimation::FrameRect);
    c.Field("FrameCount", &FlipbookAnimation::FrameCount);
    c.Field("StartFrame", &FlipbookAnimation::StartFrame);
    c.Field("Fps", &FlipbookAnimation::Fps);
    c.Field("Loop", &FlipbookAnimation::Loop);
    c.Field("HoldLast", &FlipbookAnimation::HoldLast);
    c.Field("KeepFrame", &FlipbookAnimation::KeepFrame);
    c.Field("Sound", &FlipbookAnimation::Sound);
    c.Field("Tracks", &FlipbookAnimation::Tracks);
    c.Field("Meshes", &FlipbookAnimation::Meshes);
    c.Method<&FlipbookAnimation::Constructor>(".ctor", kCtor);
}

MRT_CLASS(FlipbookAnimator, SpriteQuad, GameLiterals::kImage, "", "FlipbookAnimator")
{
    c.Field("UseRealTime", &FlipbookAnimator::UseRealTime);
    c.Field("Animations", &FlipbookAnimator::Animations);
    c.Field("DefaultAnimation", &FlipbookAnimator::DefaultAnimation);
    c.Field("Speed", &FlipbookAnimator::Speed);
    c.Field("Current", &FlipbookAnimator::Current, kState);
    c.Field("Frame", &FlipbookAnimator::Frame, kState);
    c.Field("FrameTime", &FlipbookAnimator::FrameTime, kState);
    c.Field("Queued", &FlipbookAnimator::Queued, kState);
    c.Field("BaseScale", &FlipbookAnimator::BaseScale, kState);
    c.Field("FrameChanged", &FlipbookAnimator::FrameChanged, kState);
    c.Field("LastRealTime", &FlipbookAnimator::LastRealTime, kState);
    c.Method<&FlipbookAnimator::Constructor>(".ctor", kCtor);
    c.Method<&FlipbookAnimator::Awake>("Awake", kOverrideCallback);
    c.Method<&FlipbookAnimator::Start>("Start", kEngineCallback);
    c.Method<&FlipbookAnimator::Update>("Update", kEngineCallback);
    // Both overloads share one name and differ in their parameters, so a lookup by name has to
    // give the parameter count as well.
    c.Method<static_cast<bool (FlipbookAnimator::*)(mrt::String*, bool)>(&FlipbookAnimator::Play)>("Play");
    c.Method<static_cast<bool (FlipbookAnimator::*)(mrt::String*)>(&FlipbookAnimator::Play)>("Play");
    c.Method<&FlipbookAnimator::PlayNext>("PlayNext");
    c.Method<&FlipbookAnimator::Stop>("Stop");
    c.Method<&FlipbookAnimator::set_Speed>("set_Speed");
    c.Method<&FlipbookAnimator::get_CurrentName>("get_CurrentName");
    c.Method<&FlipbookAnimator::StepBack>("StepBack");
    c.Method<&FlipbookAnimator::AdvanceFrame>("AdvanceFrame");
    c.Method<&FlipbookAnimator::ApplyFrame>("ApplyFrame");
    c.Method<&FlipbookAnimator::ApplyTracks>("ApplyTracks");
}
} // namespace Game
