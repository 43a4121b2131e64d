// The game's scenes, built object by object with the game's classes: every
// script field is set on the live script instance, so the stored fields are
// exactly those of the classes' registration blocks. Objects are made
// inactive and stay so while they are built and written (no script wakes in
// the builder); the file stores them active where the scene wants them so.
#include "GameContent.h"
#include "ContentReport.h"
#include "FormReport.h"
#include "HudReport.h"
#include "FrontCrest.h"
#include "SoundSynth.h"
#include "ToneWav.h"
#include "ParticleSetup.h"
#include "Pictures.h"
#include "PopupReport.h"
#include "game/frontend/menus/SupportButtons.h"
#include "game/frontend/menus/Popups.h"
#include "game/frontend/menus/RatePrompt.h"
#include "game/frontend/menus/RecordList.h"
#include "game/frontend/menus/SaveNoticeBanner.h"
#include "game/frontend/menus/TimedPrompts.h"
#include "audio/AudioClip.h"
#include "game/GameLiterals.h"
#include "game/frontend/BootIntro.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/goals/GoalsPanel.h"
#include "game/frontend/goals/NoticeBanner.h"
#include "game/frontend/menus/DialogPanel.h"
#include "game/frontend/menus/HighScoreScreen.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/NameEntryPanel.h"
#include "game/frontend/menus/PointsCounter.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/RankScreen.h"
#include "game/frontend/menus/RankUpScreen.h"
#include "game/frontend/menus/NewsScreen.h"
#include "game/frontend/menus/PanelHolder.h"
#include "game/frontend/menus/VersionLabel.h"
#include "game/services/ScoredItem.h"
#include "game/frontend/menus/ScoreBanner.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/frontend/menus/TitleObject.h"
#include "game/frontend/menus/MenuActionButtons.h"
#include "game/frontend/menus/MenuDrawer.h"
#include "game/frontend/menus/ScreenToggles.h"
#include "game/frontend/menus/SettingToggles.h"
#include "game/frontend/menus/TitleButtons.h"
#include "game/services/AssetPack.h"
#include "game/services/AssetPackRegistry.h"
#include "game/services/TextureSetSwitcher.h"
#include "game/services/DebugConsole.h"
#include "game/frontend/shop/GameServicePanel.h"
#include "game/frontend/shop/ItemDownloadPopup.h"
#include "game/frontend/shop/ShopScreen.h"
#include "game/gameplay/chase/CameraFollow.h"
#include "game/gameplay/chase/FinishZone.h"
#include "game/gameplay/combo/ComboMeter.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/controller/SpawnDescriptor.h"
#include "game/gameplay/rig/MotionBody.h"
#include "game/gameplay/player/Boost.h"
#include "game/ManagedList.h"
#include "game/gameplay/skier/PlayerSkier.h"
#include "game/gameplay/skier/Skier.h"
#include "game/gameplay/slope/PlacementRule.h"
#include "game/gameplay/slope/Slope.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "game/gameplay/slope/SlopeTemplate.h"
#include "game/gameplay/flipbook/FlipbookAnimator.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/gameplay/triggers/PlayerInteractionTrigger.h"
#include "game/gameplay/effects/EffectController.h"
#include "scriptapi/particles/ParticleBindings.h"
#include "game/services/SoundComponents.h"
#include "game/gameplay/effects/VisualBehaviours.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshFilter.h"
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/Material.h"
#include "render/textures/Texture2D.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/audio/AudioBindings.h"
#include "scriptapi/text/TextMeshBindings.h"
#include "game/gameplay/world/ViewSpawner.h"
#include "game/gameplay/world/PropScheduler.h"
#include "game/gameplay/world/CoinTrailSpawner.h"
#include "game/gameplay/world/Coin.h"
#include "game/gameplay/world/ContactVolumes.h"
#include "game/gameplay/rewards/RunStatsListener.h"
#include "game/gameplay/rewards/TrickRewards.h"
#include "game/frontend/menus/ActionButtons.h"
#include "game/frontend/menus/DistanceLabel.h"
#include "game/frontend/menus/ItemButton.h"
#include "game/frontend/menus/LifeCounterRow.h"
#include "game/frontend/menus/MultiplierDisplay.h"
#include "game/frontend/menus/PursuerWarning.h"
#include "game/frontend/menus/RunScoreLabel.h"
#include "game/gameplay/player/ItemEffects.h"
#include "game/services/ItemKinds.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/FileStore.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameResourceManager.h"
#include "game/services/InterstitialAdManager.h"
#include "game/services/HintManager.h"
#include "game/services/ItemManager.h"
#include "game/services/MissionManager.h"
#include "game/services/RankManager.h"
#include "game/services/ServiceRoot.h"
#include "game/services/SocialService.h"
#include "game/services/SoundAsset.h"
#include "game/services/WorldItem.h"
#include "render/camera/Camera.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scriptapi/engine/EngineClasses.h"
#include "text/GUIText.h"
#include "text/TextMesh.h"
#include "game/frontend/goals/GoalRow.h"
#include "game/frontend/goals/GoalsPanel.h"
#include "game/frontend/goals/NoticeBanner.h"
#include "game/frontend/menus/NoticeQueue.h"
#include "game/gameplay/skier/PlayerSkierVariant.h"
#include "game/gameplay/world/SlopeRiders.h"
#include "game/services/EventGoals.h"
#include "game/services/PlayerGoals.h"
#include "game/services/GoalProgress.h"
#include "game/services/Hint.h"
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace QE = QuarnEngine;
using namespace Game;
using Content::SoundKind;
using Content::SynthesiseSound;

namespace
{
#include "ContentBuilder.inc"

// Colours of the content.
constexpr ColorRGBA32 kSkyColor(120, 180, 235, 255);
constexpr ColorRGBA32 kSnowColor(240, 245, 255, 255);
constexpr ColorRGBA32 kSnowEdgeColor(150, 170, 205, 255);
// The characters' jackets, in play as in the shop.
constexpr ColorRGBA32 kRacerJacket(220, 40, 40, 255);
constexpr ColorRGBA32 kGliderJacket(150, 70, 200, 255);
// The interaction tag of the second character's forms: the slope's gates and
// creature turn them into forms of their own family.
constexpr const char* kGliderInteractionTag = "glider interaction";

// Scene 0: the boot intro slides its mover past a scale target while the
// main scene loads, with a tween driver, a file store and an analytics
// logger for the saves it writes before the switch.
void BuildBootScene(Build& build)
{
    QE::GameObject* cameraObject = build.Boot("Boot Camera", Vector3f(0, 0, -10));
    EngineOf(cameraObject).SetTag(kMainCameraTag);
    Component<QE::Camera>(cameraObject, ClassID::Camera);
    QE::GameObject* mover = build.Boot("Intro Mover", Vector3f(-20, 0, 0));
    QE::GameObject* target = build.Boot("Intro Title", Vector3f(0, 1, 0));
    Configured<BootIntro>(build.Boot("Boot Intro"), [&](BootIntro* intro) {
        intro->Mover = mover->get_transform();
        intro->ScaleTarget = target->get_transform();
    });
    Script<TweenManager>(build.Boot("Tweens"));
    Script<LocalFileStore>(build.Boot("Files"));
    Script<NullAnalyticsLogger>(build.Boot("Analytics"));
    Script<Content::RunReport>(build.Boot("Report"));
}

// A form's body: the skier's, or a ball's when it rolls.
void FormBody(QE::GameObject* root, float radius)
{
    Configured<MotionBody>(root, [&](MotionBody* body) {
        body->radius = radius;
        body->gravity = -10.0f;
        body->maxSpeed = 300.0f;
        body->groundGraceTime = 0.1f;
        body->maxContactsPerStep = 2;
    });
}

// The skier's controller and sounds on a form of the skier family.
void SkierParts(Build& build, QE::GameObject* root, const char* name)
{
    // Never slower than a steady glide; faster downhill, up to a cruise. The
    // swish of the skis (the wind once airborne) plays on a source of its
    // own.
    Configured<Skier>(root, [](Skier* s) {
        s->minSlideSpeed = 15.0f;
        s->slopeAcceleration = 8.0f;
        s->cruiseSpeed = 40.0f;
    });
    Component<QE::AudioSource>(root, ClassID::AudioSource);
    Configured<SoundEmitter>(root, [&](SoundEmitter* sounds) {
        sounds->Settings = build.SourceSettings((std::string(name) + " Sounds").c_str());
    });
    Configured<SlideSound>(root, [&](SlideSound* slide) {
        slide->Settings = build.SourceSettings((std::string(name) + " Slide").c_str());
        slide->GroundSound = build.SharedSound("ski swish", 2.0f, SoundKind::Slide);
        slide->AirSound = build.SharedSound("wind", 2.0f, SoundKind::Air);
        slide->Body = root->GetComponent<MotionBody>();
    });
}

// An effect that plays one sound where it is spawned and is gone once the
// sound has rung; its report logs the sound.
QE::GameObject* SoundEffectPrefab(Build& build, const char* name, SoundAsset* sound, float seconds)
{
    QE::GameObject* effect = build.Prefab(name, kWorldLayer);
    Configured<SoundPlayer>(effect, [&](SoundPlayer* p) {
        p->Settings = build.SourceSettings((std::string(name) + " Sounds").c_str());
        p->Sound = sound;
    });
    Configured<TimedDespawn>(effect, [&](TimedDespawn* t) { t->delay = seconds; });
    Script<Content::SoundReport>(effect);
    return effect;
}

// The skier: the player's prefab, a skiing form with its body, its skier
// controller, its sounds and a flipbook quad whose animations carry the
// skier's state names.
template<class T = PlayerSkier>
T* BuildSkierPrefab(Build& build, const char* name, ColorRGBA32 jacket)
{
    QE::GameObject* root = build.Prefab(name, kPlayerLayer);
    FormBody(root, 0.5f);
    SkierParts(build, root, name);
    // A crash leaves its sound where it happened.
    T* skier = Configured<T>(root, [&](T* p) {
        p->trailLength = 10;
        p->trailSpacing = 0.5f;
        p->crashEffect = build.SharedPrefab("Crash Effect", [&](const char* effect) {
            return SoundEffectPrefab(build, effect, build.Sound("crash", 0.8f, SoundKind::Crash), 1.0f);
        });
    });

    // The sprite: a quad the flipbook builds, drawn with a 32 x 32 picture
    // of the skier (a frame of the flipbook's default size): the character's
    // jacket, dark trousers and skis; the rest is see-through. The body's centre
    // rides its radius above the snow, so the skis, along the picture's
    // foot, lie that far below it.
    QE::GameObject* sprite = NewObject((std::string(name) + " Sprite").c_str(), root, Vector3f(0, 0.1f, 0), kPlayerLayer);
    EngineOf(sprite).GetTransformPtr()->SetLocalScale(Vector3f(1.2f, 1.2f, 1.0f));
    Component<QE::MeshFilter>(sprite, ClassID::MeshFilter);
    QE::MeshRenderer* renderer = Component<QE::MeshRenderer>(sprite, ClassID::MeshRenderer);
    Texture2D* texture = build.Texture(name, 32, 32, [jacket](int x, int y) {
        if (y < 3)
            return ColorRGBA32(30, 30, 40, 255);     // skis
        if (x >= 11 && x < 21 && y < 12)
            return ColorRGBA32(40, 50, 90, 255);     // trousers
        if (x >= 9 && x < 23 && y < 24)
            return jacket;
        if (x >= 12 && x < 20 && y < 31)
            return ColorRGBA32(240, 200, 160, 255);  // face
        return ColorRGBA32(255, 255, 255, 0);
    });
    if (renderer != nullptr)
        renderer->set_material(build.TexturedMaterial(name, texture));
    // The jump starts with a whoosh, the ride after a flight with the thump
    // of the landing: the animations play them on the sprite's own source,
    // heard as the player's own (2-D). An animation's sound loops when the
    // animation does, so these two hold their last frame instead: the whoosh
    // and the thump sound once each time, not for as long as the skier
    // jumps or rides.
    Component<QE::AudioSource>(sprite, ClassID::AudioSource)->set_spatialBlend(0.0f);
    Script<Content::SoundReport>(sprite);
    FlipbookAnimator* animator = Script<FlipbookAnimator>(sprite);
    if (animator != nullptr)
    {
        const char* names[] = {GameLiterals::kAnimJump, GameLiterals::kAnimAir,  GameLiterals::kAnimSpin,
                               GameLiterals::kAnimRide, GameLiterals::kAnimPush, GameLiterals::kAnimHold};
        animator->Animations = mrt::ArrayNewOf<FlipbookAnimation*>(mrt::GetClass<FlipbookAnimation>(), 6);
        for (int i = 0; i < 6; ++i)
        {
            auto* animation = static_cast<FlipbookAnimation*>(mrt::ObjectNew(mrt::GetClass<FlipbookAnimation>()));
            animation->Constructor();
            animation->Name = Text(names[i]);
            if (std::strcmp(names[i], GameLiterals::kAnimJump) == 0)
            {
                animation->Sound = build.SharedSound("ski jump", 0.3f, SoundKind::Jump);
                animation->Loop = false;
            }
            else if (std::strcmp(names[i], GameLiterals::kAnimRide) == 0)
            {
                animation->Sound = build.SharedSound("ski landing", 0.3f, SoundKind::Land);
                animation->Loop = false;
            }
            animator->Animations->Items()[i] = animation;
        }
    }
    if (skier != nullptr)
        skier->animator = animator;
    return skier;
}

// A see-through dark plate with round ends behind a white text that lies
// over the pale sky, so that it (and a yellow flash of it) reads there.
QE::GameObject* TextPlate(Build& build, QE::GameObject* parent, const char* name, Vector2f size,
                          Vector3f at = Vector3f(0, 0, 0.1f))
{
    return build.QuadChild(parent, name, at, size, build.PictureMaterial(name, "tag", ColorRGBA32(20, 30, 60, 170), size),
                           kInterfaceLayer);
}

// The ink of a text that lies straight over the pale sky, with no plate.
const ColorRGBA32 kDarkInk(25, 40, 90, 255);
void DarkInk(QE::TextMesh* text)
{
    if (text != nullptr)
        static_cast<TextMesh*>(text->m_CachedPtr)->m_Color = kDarkInk;
}

#include "AroundRunContent.inc"

// The pursuer: the front that follows the player down the slope and ends
// the run when it catches up. Its phases speed it up so that a run ends.
// The front's crest (tools/make-data/FrontCrest.h): its Animation rises
// with the front's phases.
QE::Animation* BuildPursuerCrest(Build& build, QE::GameObject* front)
{
    QE::GameObject* crest = NewObject(frontcrest::kObjectName, front, Vector3f(0, 0, 0), kWorldLayer);
    AnimationClip* clip = frontcrest::MakeClip();
    build.assets.push_back(clip);
    QE::Animation* animation = Component<QE::Animation>(crest, ClassID::Animation);
    if (animation == nullptr)
        return nullptr;
    frontcrest::SetUp(*static_cast<::Animation*>(animation->m_CachedPtr), *clip);
    return animation;
}

QE::GameObject* BuildPursuerPrefab(Build& build)
{
    QE::GameObject* root = build.Prefab("Front", kWorldLayer);
    // It starts 200 units behind, slower than the skier, and gains speed
    // over its phases until not even a boosted skier that never falls (one
    // the other forms keep protected) outruns it.
    Configured<FinishZone>(root, [&](FinishZone* zone) {
        zone->stripMaterial = build.ColorMaterial("front strip", ColorRGBA32(70, 80, 115, 255));
        zone->minSpeed = 12.0f;
        zone->maxSpeed = 30.0f;
        auto phase = [](float length, float gain) {
            auto* p = static_cast<FinishZonePhase*>(mrt::ObjectNew(mrt::GetClass<FinishZonePhase>()));
            p->Constructor();
            p->length = length;
            p->minSpeedGain = gain;
            p->maxSpeedGain = gain;
            return p;
        };
        zone->phases = Array<FinishZonePhase>({phase(1500.0f, 30.0f), phase(1500.0f, 60.0f)});
        zone->animation = BuildPursuerCrest(build, root);
    });
    return root;
}

// The terrain of slope 0: a flat start, then humps that come back to the
// start height, descents and rises. The templates are children of the owner.
struct Terrain
{
    SlopeTemplate* initial;
    mrt::ArrayOf<SlopeTemplate*>* templates;
};

Terrain BuildTerrain(QE::GameObject* owner)
{
    auto shape = [&](const char* id, float minAmplitude, float maxAmplitude, float span) {
        QE::GameObject* object = NewObject(id, owner, Vector3f(0, 0, 0), kWorldLayer);
        return Configured<SlopeTemplate>(object, [&](SlopeTemplate* t) {
            t->Id = Text(id);
            t->Weight = 1.0f;
            t->MinRun = 0.0f;
            t->MinSteps = 10;
            t->MaxSteps = 40;
            t->MinAmplitude = minAmplitude;
            t->MaxAmplitude = maxAmplitude;
            t->SpanDegrees = span;
            t->StartDegrees = span == 360.0f ? 90.0f : 0.0f;
        });
    };
    SlopeTemplate* start = shape("start", 0.0f, 0.0f, 360.0f);
    start->MinSteps = 10;
    start->MaxSteps = 12;
    SlopeTemplate* humps = shape("humps", 1.0f, 4.0f, 360.0f);
    SlopeTemplate* descent = shape("descent", -4.0f, -1.0f, 180.0f);
    SlopeTemplate* rise = shape("rise", 1.0f, 3.0f, 180.0f);
    return Terrain{start, Array<SlopeTemplate>({humps, descent, descent, rise})};
}

// The main placer's rules: rocks the skier bumps on, now and then a crevasse
// that throws it, and one rock at a fixed place near the start. The rules
// are children of the owner.
struct Rules
{
    mrt::ArrayOf<PlacementRule*>* rules;
    mrt::ArrayOf<FixedPlacement*>* fixed;
};

Rules BuildRules(QE::GameObject* owner, QE::GameObject* rock, QE::GameObject* crevasse)
{
    auto rule = [&](const char* name, QE::GameObject* prefab, int32_t minX, float minGap, float maxGap) {
        return Configured<PlacementRule>(NewObject(name, owner), [&](PlacementRule* r) {
            r->Prefabs = Objects({prefab});
            r->MinX = minX;
            r->MinGap = minGap;
            r->MaxGap = maxGap;
            r->MaxLive = 6;
        });
    };
    PlacementRule* rocks = rule("Rocks", rock, 40, 40.0f, 90.0f);
    PlacementRule* crevasses = rule("Crevasses", crevasse, 150, 120.0f, 240.0f);
    auto* fixed = static_cast<FixedPlacement*>(mrt::ObjectNew(mrt::GetClass<FixedPlacement>()));
    fixed->Rule = rocks;
    fixed->X = 60;
    return Rules{Array<PlacementRule>({rocks, crevasses}), Array<FixedPlacement>({fixed})};
}

#include "PlayerFormContent.inc"
#include "TitleMenuContent.inc"
#include "HudContent.inc"
#include "AfterRunContent.inc"
#include "WorldPackContent.inc"
#include "PopupContent.inc"
#include "SupportContent.inc"
#include "ShopContent.inc"

// The main scene: the game controller and everything its states reach.
void BuildMainScene(Build& build)
{
    // The slope and its terrain: humps that come back to the start height
    // and descents, so the start point stays above the ground. The world
    // item carries the same terrain and rules, which it puts in force when
    // it wakes; the scene's own hold until then.
    QE::GameObject* slopeObject = build.Scene("Slope", Vector3f(0, 0, 0), kWorldLayer);
    // A rock: a grey boulder as wide as its contact circle.
    QE::GameObject* rock = build.Prefab("Rock", kWorldLayer);
    Configured<ContactCircle>(rock, [](ContactCircle* c) { c->Radius = 0.8f; });
    build.QuadChild(rock, "Rock Face", Vector3f(0, 0, 0), Vector2f(1.6f, 1.6f),
                    build.TexturedMaterial("rock", build.Texture("rock", 16, 16, [](int x, int y) {
                        const int dx = 2 * x - 15, dy = 2 * y - 15;
                        const int r = dx * dx + dy * dy;
                        if (r > 15 * 15)
                            return ColorRGBA32(255, 255, 255, 0);
                        if (r > 12 * 12)
                            return ColorRGBA32(70, 70, 80, 255);
                        return dx + dy > 8 ? ColorRGBA32(150, 150, 160, 255) : ColorRGBA32(110, 110, 120, 255);
                    })),
                    kWorldLayer);
    // A crevasse: a dark crack in the snow, wider at its mouth.
    QE::GameObject* crevasse = build.Prefab("Crevasse", kWorldLayer);
    Script<CrashBox>(crevasse);
    build.QuadChild(crevasse, "Crevasse Face", Vector3f(0, 0, 0), Vector2f(2.0f, 1.5f),
                    build.TexturedMaterial("crevasse", build.Texture("crevasse", 16, 12, [](int x, int y) {
                        const int half = 1 + y * 7 / 11;
                        if (std::abs(2 * x - 15) > 2 * half)
                            return ColorRGBA32(255, 255, 255, 0);
                        return std::abs(2 * x - 15) > 2 * half - 3 ? ColorRGBA32(90, 130, 190, 255)
                                                                   : ColorRGBA32(30, 40, 70, 255);
                    })),
                    kWorldLayer);
    const Terrain sceneTerrain = BuildTerrain(slopeObject);
    // The slope's textures, which the world's asset pack and texture set
    // bind by name.
    Texture2D* snowSurface = build.Texture("snow surface", 4, 4, [](int, int) { return kSnowColor; });
    Texture2D* snowEdge = build.Texture("snow edge", 4, 4, [](int, int) { return kSnowEdgeColor; });
    Slope* sceneSlope = Configured<Slope>(slopeObject, [&](Slope* slope) {
        slope->SurfaceMaterial = build.TexturedMaterial("snow surface", snowSurface);
        slope->EdgeMaterial = build.TexturedMaterial("snow edge", snowEdge);
        slope->InitialTemplate = sceneTerrain.initial;
        slope->Templates = sceneTerrain.templates;
    });
    // The main placer: rocks the skier bumps on, now and then a crevasse
    // that throws it, and one rock at a fixed place near the start.
    QE::GameObject* placerObject = build.Scene("Main Placer");
    QE::GameObject* distanceMarker = DistanceMarkerPrefab(build, "Distance Marker", false);
    const Rules sceneRules = WithDistanceLabels(placerObject, BuildRules(placerObject, rock, crevasse), distanceMarker);
    SlopeObjectPlacer* placer = Configured<SlopeObjectPlacer>(placerObject, [&](SlopeObjectPlacer* p) {
        p->IsMain = true;
        p->RuleList = sceneRules.rules;
        p->FixedPlacements = sceneRules.fixed;
    });
    ObjectPool* pool = Script<ObjectPool>(build.Scene("Pool"));
    Script<TweenManager>(build.Scene("Tweens"));

    // Cameras: the main one follows the player; the interface one draws the
    // panels and buttons.
    QE::GameObject* mainCamera = build.Scene("Main Camera", Vector3f(0, 5, -20));
    EngineOf(mainCamera).SetTag(kMainCameraTag);
    // It clears to the sky's colour and draws everything but the interface.
    if (QE::Camera* camera = Component<QE::Camera>(mainCamera, ClassID::Camera))
    {
        auto* engineCamera = static_cast<::Camera*>(camera->m_CachedPtr);
        engineCamera->SetClearFlags(::Camera::kClearSolidColor);
        engineCamera->SetBackgroundColor(ColorRGBAf(kSkyColor.r / 255.0f, kSkyColor.g / 255.0f, kSkyColor.b / 255.0f, 1.0f));
        engineCamera->SetCullingMask(~(1u << kInterfaceLayer));
    }
    Component<QE::AudioListener>(mainCamera, ClassID::AudioListener);
    QE::GameObject* pointer = build.Scene("Camera Pointer");
    Configured<CameraFollow>(mainCamera, [&](CameraFollow* f) { f->pointer = pointer->get_transform(); });
    QE::GameObject* interfaceObject = build.Scene("Interface Camera", Vector3f(0, 0, -10), kInterfaceLayer);
    QE::Camera* interfaceCamera = Component<QE::Camera>(interfaceObject, ClassID::Camera);
    if (interfaceCamera != nullptr)
    {
        auto* camera = static_cast<::Camera*>(interfaceCamera->m_CachedPtr);
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0f);
        camera->SetCullingMask(1u << kInterfaceLayer);
        camera->SetDepth(1.0f);
        // Over the main camera's picture.
        camera->SetClearFlags(::Camera::kClearDepthOnly);
    }

    // Services: a root prefab with the file store, the game service, the
    // analytics logger and interstitial advertising (off: the data carries no
    // credentials, and the build's configuration names none).
    QE::GameObject* files = build.Prefab("Files");
    Script<LocalFileStore>(files);
    QE::GameObject* social = build.Prefab("Social");
    Script<SimulatedSocialService>(social);
    QE::GameObject* analytics = build.Prefab("Analytics");
    Script<NullAnalyticsLogger>(analytics);
    QE::GameObject* ads = build.Prefab("Ads");
    Script<InterstitialAdManager>(ads);
    QE::GameObject* services = build.Prefab("Services");
    Configured<ServiceRoot>(services,
                            [&](ServiceRoot* root) { root->CommonPrefabs = Objects({files, social, analytics, ads}); });

    // Progress singletons.
    QE::GameObject* ranks = build.Scene("Ranks");
    Configured<RankManager>(ranks, [&](RankManager* m) { ConfigureRanks(build, m); });
    QE::GameObject* goalsObject = build.Prefab("Goals Panel", kInterfaceLayer);
    GoalsPanel* goals = Script<GoalsPanel>(goalsObject);
    QE::GameObject* bannerObject = build.Prefab("Notice Banner", kInterfaceLayer);
    // Until its first notice the banner waits above the screen (its hidden
    // place), not in the middle of the title with an empty label.
    EngineOf(bannerObject).GetTransformPtr()->SetLocalPosition(Vector3f(0, 10.0f, 0));
    NoticeBanner* banner = Script<NoticeBanner>(bannerObject);
    MissionManager* missions = Configured<MissionManager>(build.Scene("Missions"), [&](MissionManager* m) {
        m->PanelPrefab = goals;
        m->BannerPrefab = banner;
        m->ActiveGoalCount = 0;
    });
    ItemManager* items = Script<ItemManager>(build.Scene("Items"));
    HintManager* hints = Script<HintManager>(build.Scene("Hints"));
    Script<GameResourceManager>(build.Scene("Resources"));
    // The combo meter with the trick rewards that feed it: flips landed and
    // the boost charge of a held trick.
    QE::GameObject* comboObject = build.Scene("Combo");
    ComboMeter* combo = Script<ComboMeter>(comboObject);
    Configured<FlipReward>(comboObject, [&](FlipReward* f) {
        f->Combo = combo;
        // One flip is named as one; more are counted ("2 Flips").
        if (f->DefaultEntry != nullptr)
        {
            f->DefaultEntry->Texts = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 1);
            f->DefaultEntry->Texts->Items()[0] = Text("1 Flip");
        }
    });
    Configured<BoostCharge>(comboObject, [&](BoostCharge* b) { b->Combo = combo; });
    Script<ViewSpawner>(build.Scene("View Spawner"));
    Script<PropScheduler>(build.Scene("Props"));
    // Around the run: the riders the world's ambient spawn brings, the goals
    // of the mission pool with their progress effect, and the hints.
    const AroundRun around = BuildAroundRun(build);
    BuildGoalInterface(build, goals, banner);
    if (missions != nullptr)
    {
        missions->GoalPool = around.goals;
        missions->ActiveGoalCount = 6;
        missions->EffectPrefab = around.progressEffect;
    }
    if (hints != nullptr)
    {
        hints->HintPrefabs = around.hints;
        hints->BannerPrefab = around.hintBanner;
    }

    // Coins along the way, a trail ahead of the player.
    QE::GameObject* coinObject = build.Prefab("Coin", kWorldLayer);
    // Its pickup: a chime where it was taken.
    QE::GameObject* pickup = SoundEffectPrefab(build, "Coin Pickup", build.Sound("coin", 0.4f, SoundKind::Coin), 0.5f);
    Coin* coin = Configured<Coin>(coinObject, [&](Coin* c) {
        c->Name = Text(GameLiterals::kCoinName);
        c->PickupEffect = pickup;
    });
    build.QuadChild(coinObject, "Coin Face", Vector3f(0, 0, 0), Vector2f(0.8f, 0.8f),
                    build.TexturedMaterial("coin", build.Texture("coin", 16, 16, [](int x, int y) {
                        const int dx = 2 * x - 15, dy = 2 * y - 15;
                        const int r = dx * dx + dy * dy;
                        if (r > 15 * 15)
                            return ColorRGBA32(255, 255, 255, 0);
                        return r > 11 * 11 ? ColorRGBA32(190, 140, 20, 255) : ColorRGBA32(250, 205, 40, 255);
                    })),
                    kWorldLayer);
    Configured<CoinTrailSpawner>(build.Scene("Coin Trail"), [&](CoinTrailSpawner* t) { t->CoinPrefab = coin; });

    // The run's statistics: the distances skied and flown, flips, boost
    // levels and coin streaks, each named by an empty object of the assets.
    auto tracked = [&](const char* key, const char* text, const char* label) {
        auto* stat = static_cast<TrackedStat*>(mrt::ObjectNew(mrt::GetClass<TrackedStat>()));
        stat->Constructor();
        stat->Key = Text(key);
        stat->Text = Text(text);
        stat->UseBestRun = true;
        stat->Label = build.Prefab(label);
        return stat;
    };
    Configured<RunStatsListener>(build.Scene("Run Statistics"), [&](RunStatsListener* l) {
        l->TrackedStats = Array<TrackedStat>({
            tracked(GameLiterals::kFormDistanceKey, GameLiterals::kSkierFormId, "skier distance"),
            tracked(GameLiterals::kAirDistanceKey, GameLiterals::kSkierFormId, "air distance"),
            tracked(GameLiterals::kFlipRewardKey, GameLiterals::kSkierFormId, "flips"),
            tracked(GameLiterals::kBoostLevelKey, GameLiterals::kSkierFormId, "boost levels"),
            tracked(GameLiterals::kStreakRewardKey, GameLiterals::kCoinName, "coin streaks"),
        });
    });

    // Audio: the game's audio singleton with its music player prefab. Music
    // and the one-shots of the interface are heard the same wherever the
    // camera is: their sources are 2-D (an engine source is 3-D unless told).
    QE::GameObject* musicPlayer = build.Prefab("Music Player");
    Component<QE::AudioSource>(musicPlayer, ClassID::AudioSource)->set_spatialBlend(0.0f);
    MusicPlayer* musicPrefab = Script<MusicPlayer>(musicPlayer);
    QE::GameObject* audio = build.Scene("Audio");
    Component<QE::AudioSource>(audio, ClassID::AudioSource)->set_spatialBlend(0.0f);
    Configured<GameAudioManager>(audio, [&](GameAudioManager* m) { m->MusicPlayerPrefab = musicPrefab; });

    // The characters' skiers, each with a crash form and a tumble form of
    // its own family and the same effects and boost of four stages: the
    // first character's in a red jacket, the second's in purple.
    PlayerSkier* skier = BuildSkierPrefab(build, "Skier", kRacerJacket);
    PlayerSkier* gliderSkier = BuildSkierPrefab(build, "Glider Skier", kGliderJacket);
    std::vector<SkierFamily> families = {{"", kRacerJacket, GameLiterals::kInteractionTriggerName, skier, {}},
                                         {"Glider ", kGliderJacket, kGliderInteractionTag, gliderSkier, {}}};
    for (SkierFamily& family : families)
    {
        const std::string prefix = family.prefix;
        PlayerSkier* crash = BuildSkierPrefab<PlayerSkierVariant>(build, (prefix + "Skier Crash").c_str(), family.jacket);
        PlayerSkier* tumble = BuildSkierPrefab(build, (prefix + "Skier Tumble").c_str(), family.jacket);
        family.skier->crashForm = crash;
        family.skier->tumbleForm = tumble;
        family.forms = {family.skier, crash, tumble};
    }
    // The skier's effects, children it makes of prefabs: a glide trail whose
    // width follows the glide charge, a flash along the trail at a spin, a
    // spray for each kind of surface (the plain snow and the hard crust) and
    // the sparkle of the protection after a start or a hit.
    auto trail = [&](const char* name, ColorRGBA32 color, float width) {
        QE::GameObject* object = build.Prefab(name, kPlayerLayer);
        return Configured<LineTrail>(object, [&](LineTrail* t) {
            t->maxPoints = 16;
            t->minSegment = 0.5f;
            t->startWidth = width;
            t->endWidth = 0.0f;
            t->material = build.ColorMaterial(name, color);
        });
    };
    LineTrail* glide = trail("Glide Trail", ColorRGBA32(200, 225, 255, 255), 0.4f);
    TrailIntensity* glideTrail = Configured<TrailIntensity>(glide->get_gameObject(), [&](TrailIntensity* t) {
        t->trail = glide;
        t->widthScale = 0.4f;
    });
    LineTrail* flash = trail("Spin Flash", ColorRGBA32(255, 240, 150, 255), 0.8f);
    TrailFlash* spinFlash = Configured<TrailFlash>(flash->get_gameObject(), [&](TrailFlash* f) {
        f->trail = flash;
        f->widthScale = 0.8f;
        f->decayRate = 2.0f;
    });
    auto spray = [&](const char* name, int32_t kind, ColorRGBA32 color) {
        LineTrail* line = trail(name, color, 0.3f);
        return Configured<EffectController>(line->get_gameObject(), [&](EffectController* e) {
            e->surfaceKind = kind;
            e->trail = line;
            e->trailScale = 0.3f;
        });
    };
    mrt::ArrayOf<EffectController*>* sprays = Array<EffectController>(
        {spray("Snow Spray", 0, ColorRGBA32(250, 252, 255, 255)), spray("Crust Spray", 1, ColorRGBA32(210, 220, 235, 255))});
    QE::GameObject* protection = build.Prefab("Protection Sparkle", kPlayerLayer);
    QE::ParticleEmitter* protectionEmitter = Component<QE::ParticleEmitter>(protection, ClassID::EllipsoidParticleEmitter);
    if (QE::Renderer* sparkle = Component<QE::Renderer>(protection, ClassID::ParticleRenderer))
        sparkle->set_material(build.ColorMaterial("protection sparkle", ColorRGBA32(255, 255, 200, 255)));
    QE::GameObject* boostObject = build.Prefab("Boost", kPlayerLayer);
    Boost* boost = Configured<Boost>(boostObject, [](Boost* b) {
        auto stage = [](float duration, float bonus) {
            auto* s = static_cast<BoostStage*>(mrt::ObjectNew(mrt::GetClass<BoostStage>()));
            s->Enabled = true;
            s->Duration = duration;
            s->LimitBonus = bonus;
            s->SpeedShare = 0.5f;
            s->SkierBonus = bonus * 0.5f;
            return s;
        };
        b->Stage1 = stage(1.0f, 5.0f);
        b->Stage2 = stage(1.5f, 10.0f);
        b->Stage3 = stage(2.0f, 15.0f);
        b->Stage4 = stage(2.5f, 20.0f);
    });
    for (PlayerSkier* character : {skier, gliderSkier})
    {
        character->glideTrailPrefab = glideTrail;
        character->spinFlashPrefab = spinFlash;
        if (Skier* controller = character->get_gameObject()->GetComponent<Skier>())
            controller->sprayPrefabs = sprays;
        character->protectionEmitterPrefab = protectionEmitter;
        character->boostPrefab = boost;
    }
    // The pool makes the player's forms and a few coins before the first run.
    auto preload = [&](QE::GameObject* prefab, int32_t count) {
        auto* entry = static_cast<PreloadEntry*>(mrt::ObjectNew(mrt::GetClass<PreloadEntry>()));
        entry->prefab = prefab;
        entry->count = count;
        ListAdd(pool->preload, entry);
    };
    // (Only the first character's: another character's forms are made when
    // a run first needs them.)
    for (PlayerSkier* form : families[0].forms)
        preload(form->get_gameObject(), 1);
    preload(coinObject, 10);
    const PlayerForms forms = BuildPlayerForms(build, families, pool);
    if (placer != nullptr)
        AddPlayerFormRules(placerObject, forms, placer->RuleList, placer->FixedPlacements);

    QE::GameObject* pursuer = BuildPursuerPrefab(build);
    // The interface: panels of the states, the title, the run's score and
    // the screens after the run.
    MenuPanel* shared = build.ScenePanel("Shared Panel");
    MenuPanel* bootPanel = build.ScenePanel("Boot Panel");
    MenuPanel* play = build.ScenePanel("Play Panel");
    MenuPanel* playHidden = build.ScenePanel("Play Hidden Panel");
    MenuPanel* runOver = build.ScenePanel("Run Over Panel");
    MenuPanel* summary = build.ScenePanel("Summary Panel");
    MenuPanel* pause = build.ScenePanel("Pause Panel");
    BuildPauseScreen(build, pause);
    // The panels after the run show on a backdrop of their own, behind
    // their buttons and texts.
    QE::Material* backdrop = build.ColorMaterial("panel backdrop", ColorRGBA32(40, 60, 100, 255));
    build.QuadChild(runOver->get_gameObject(), "Run Over Backdrop", Vector3f(0, 2.5f, 0.5f), Vector2f(5.0f, 1.5f), backdrop,
                    kInterfaceLayer);
    build.Caption(runOver->get_gameObject(), "Run Over Caption", "Run over", Vector3f(0, 2.5f, 0), 56.0f);
    // The summary's band lies under the run-over caption: the high scores,
    // the records, the shop button and the exit at its foot.
    build.QuadChild(summary->get_gameObject(), "Summary Backdrop", Vector3f(0, -1.45f, 0.5f), Vector2f(5.0f, 6.7f), backdrop,
                    kInterfaceLayer);
    // The summary names the figure it shows: the run's score, drawn above
    // the panel by the score banner.
    build.Caption(summary->get_gameObject(), "Summary Score Caption", "Score", Vector3f(0, 4.5f, 0), 40.0f);
    TextPlate(build, summary->get_gameObject(), "Summary Score Plate", Vector2f(1.6f, 0.5f), Vector3f(0, 4.5f, 0.1f));
    // The exit button at the foot of the summary panel.
    QE::GameObject* exitObject = NewObject("Exit Button", summary->get_gameObject(), Vector3f(0, -4.2f, 0), kInterfaceLayer);
    Configured<ExitButton>(exitObject, [&](ExitButton* b) { b->clickSound = build.ClickSound(); });
    build.QuadChild(exitObject, "Exit Face", Vector3f(0, 0, 0), Vector2f(4.0f, 0.9f),
                    build.ColorMaterial("exit button", ColorRGBA32(200, 70, 60, 255)), kInterfaceLayer);
    build.Caption(exitObject, "Exit Caption", "Continue", Vector3f(0, 0, -0.1f), 48.0f);
    AddShopButton(build, summary->get_gameObject());
    MenuPanel* menu = build.ScenePanel("Menu Panel");
    MenuPanel* title = build.ScenePanel("Title Panel");
    // Behind the help viewer's backdrop (half a unit behind its panel): the
    // first launch's help brings the title's panel in under its last page,
    // and the help stays in front of Play while it is open.
    title->ShownPoint.z = title->HiddenPoint.z = 10.8f;
    // The play button in the middle of the title panel.
    ShadowText* versionText = HudLabel(build, title->get_gameObject(), "Version", Vector3f(3.5f, -3.5f, 0), 20.0f);
    Configured<VersionLabel>(versionText->get_gameObject(), [&](VersionLabel* v) { v->Label = versionText; });
    QE::GameObject* playObject = NewObject("Play Button", title->get_gameObject(), Vector3f(0, 0, 0), kInterfaceLayer);
    Script<PlayButton>(playObject);
    build.QuadChild(playObject, "Play Face", Vector3f(0, 0, 0), Vector2f(4.0f, 1.5f),
                    build.ColorMaterial("play button", ColorRGBA32(45, 140, 65, 255)), kInterfaceLayer);
    build.Caption(playObject, "Play Caption", "Play", Vector3f(0, 0, -0.1f), 64.0f);
    // The game's title above the button, on a plate that makes its white
    // read over the pale sky.
    build.Caption(title->get_gameObject(), "Title Caption", "Downhill", Vector3f(0, 2.5f, 0), 72.0f);
    TextPlate(build, title->get_gameObject(), "Title Plate", Vector2f(3.2f, 0.9f), Vector3f(0, 2.5f, 0.1f));
    MenuPanel* titleObjectPanel = build.ScenePanel("Title Object Panel");
    TitleObject* titleObject =
        Configured<TitleObject>(build.Scene("Title Object"), [&](TitleObject* t) { t->panel = titleObjectPanel; });
    MenuDrawer* titleScreen = BuildTitleDrawer(build);
    AssetPackRegistry* packRegistry = BuildHelpPack(build);
    AddPauseToggle(build, play);
    // The score at the top of the screen, its label above it and the bonus
    // below. Its panel shows from the run's start to the summary's end and
    // slides away above the screen, so the title never shows the last score.
    MenuPanel* scorePanel = build.ScenePanel("Score Panel");
    scorePanel->HiddenPoint = QE::Vector3(0.5f, 2.0f, 10.0f);
    QE::GameObject* scoreObject = NewObject("Score", scorePanel->get_gameObject(), Vector3f(0, 3.8f, 0), kInterfaceLayer);
    // The gain pops in below the score and falls away as it fades.
    QE::TextMesh* scoreText = build.ChildLabel(scoreObject, "Score Text");
    // On a plate wide enough for six digits.
    TextPlate(build, scoreObject, "Score Plate", Vector2f(2.6f, 0.8f));
    QE::TextMesh* scoreLabel = build.ChildLabel(scoreObject, "Score Label", Vector3f(0, 0.75f, 0));
    QE::TextMesh* scoreBonus = build.ChildLabel(scoreObject, "Score Bonus", Vector3f(0, -0.6f, 0));
    Build::Fit(scoreText, 60.0f);
    Build::Fit(scoreLabel, 36.0f);
    Build::Fit(scoreBonus, 40.0f);
    // The event's label and points, above and below the plate, are dark
    // over the sky.
    DarkInk(scoreLabel);
    DarkInk(scoreBonus);
    ScoreBanner* score = Configured<ScoreBanner>(scoreObject, [&](ScoreBanner* s) {
        s->scoreText = scoreText;
        s->labelText = scoreLabel;
        s->bonusText = scoreBonus;
        s->bonusBasePosition = QE::Vector3(0, -0.6f, 0);
        s->bonusFlyOffset = QE::Vector3(0, -0.4f, 0);
    });
    MenuPanel* bonus = build.ScenePanel("Bonus Panel");
    BuildPointsCounter(build, bonus);
    QE::GameObject* hudButtons = BuildRunHud(build, play, interfaceCamera);
    QE::GameObject* dialogObject = build.Scene("Results Dialog", Vector3f(0, 0, 0), kInterfaceLayer);
    MenuPanel* dialogPanel = build.Panel(dialogObject);
    // Under the run-over caption, down to below the goal review's rows and
    // its prompt.
    build.QuadChild(dialogObject, "Dialog Backdrop", Vector3f(0, -0.33f, 0.5f), Vector2f(5.0f, 4.15f), backdrop, kInterfaceLayer);
    // The dialog's prompt comes and goes with the dialog, so it shows just
    // while a tap goes on: at the foot of the backdrop, in front of the
    // goal review. A tap anywhere on the backdrop is taken.
    build.Caption(dialogObject, "Review Prompt", "Tap to go on", Vector3f(0, -2.05f, -1.0f), 32.0f);
    DialogPanel* dialog = Configured<DialogPanel>(dialogObject, [&](DialogPanel* d) {
        d->panel = dialogPanel;
        d->hitOffset = QE::Vector3(0, -0.33f, 0);
        d->hitHalfWidth = 2.5f;
        d->hitHalfHeight = 4.15f * 0.5f;
    });

    // Overlay prefabs the controller makes at its wake.
    QE::GameObject* reviewObject = build.Prefab("Goal Review", kInterfaceLayer);
    // The screens come before their panels, so that they start first (a
    // hidden panel switches its object off when it starts).
    RankScreen* review = Script<RankScreen>(reviewObject);
    MenuPanel* reviewPanel = build.Panel(reviewObject);
    // The review leaves to the left with the goal rows, and the name entry
    // comes in from the right as they go.
    reviewPanel->HiddenPoint = QE::Vector3(-0.6f, 0.5f, 9.0f);
    review->panel = reviewPanel;
    BuildReviewScreen(build, reviewObject, review);
    QE::GameObject* hudObject = build.Prefab("Summary", kInterfaceLayer);
    HighScoreScreen* hud = Script<HighScoreScreen>(hudObject);
    MenuPanel* hudPanel = build.Panel(hudObject);
    hud->panel = hudPanel;
    BuildSummaryScreen(build, hudObject, hud);
    QE::GameObject* popupObject = build.Prefab("Popups", kInterfaceLayer);
    MenuPanel* popupPanel = build.Panel(popupObject);
    PopupManager* popups = Configured<PopupManager>(popupObject, [&](PopupManager* p) { p->Panel = popupPanel; });
    BuildPopupViewer(build, popupObject, popups);
    BuildPopupsAndPrompts(build, popups);
    BuildSaveNotice(build);
    BuildRecordList(build);
    ShopScreen* shop = Script<ShopScreen>(build.Prefab("Shop", kInterfaceLayer));
    BuildShop(build, shop, review->pipPrefab);
    QE::GameObject* resultsObject = build.Prefab("Results", kInterfaceLayer);
    MenuPanel* resultsPanel = build.Panel(resultsObject);
    resultsPanel->StartMode = MenuPanel::kStartSlideIn;
    resultsPanel->HiddenPoint = QE::Vector3(1.5f, 0.5f, 10.0f);
    resultsPanel->ShowDuration = 0.5f;
    resultsPanel->DestroyOnHide = true;
    // The name entry on a backdrop of its own: its caption, the name's field
    // (the name is the panel's own text; a prompt shows in the field while
    // it is empty), the score under it, and the edit and save buttons.
    QE::TextMesh* nameText = build.Label(resultsObject);
    Build::Fit(nameText, 40.0f);
    build.QuadChild(resultsObject, "Results Backdrop", Vector3f(0, -1.05f, 0.4f), Vector2f(5.0f, 5.5f), backdrop,
                    kInterfaceLayer);
    build.QuadChild(resultsObject, "Name Field", Vector3f(0, 0, 0.2f), Vector2f(4.2f, 0.8f),
                    build.ColorMaterial("name field", ColorRGBA32(20, 28, 55, 255)), kInterfaceLayer);
    build.Caption(resultsObject, "Results Caption", "New high score!", Vector3f(0, 1.15f, 0), 44.0f);
    QE::GameObject* placeholder = NewObject("Placeholder", resultsObject, Vector3f(0, 0, 0), kInterfaceLayer);
    if (QE::TextMesh* prompt = build.Caption(placeholder, "Name Prompt", "Type your name", Vector3f(0, 0, -0.05f), 36.0f))
        static_cast<TextMesh*>(prompt->m_CachedPtr)->m_Color = ColorRGBA32(150, 170, 215, 255);
    QE::GameObject* resultsScore = NewObject("Results Score", resultsObject, Vector3f(0, -1.0f, 0), kInterfaceLayer);
    ShadowText* resultsScoreLabel = build.Shadowed(resultsScore);
    Build::Fit(resultsScoreLabel, 40.0f);
    NameEntryPanel* results = Configured<NameEntryPanel>(resultsObject, [&](NameEntryPanel* n) {
        n->panel = resultsPanel;
        n->nameText = nameText;
        n->placeholder = placeholder;
        n->scoreLabel = resultsScoreLabel;
    });
    AddNameButtons(build, resultsObject, results, build.files.defaultFont);
    QE::GameObject* news = BuildNewsOverlay(build);
    MenuPanel* overlayA = build.PrefabPanel("Overlay A");
    BuildSupportPair(build, overlayA);
    MenuPanel* overlayB = build.PrefabPanel("Overlay B");
    BuildGameServicePanel(build, overlayB);
    // The start gate: two posts and a banner between them.
    QE::GameObject* gate = build.Prefab("Start Gate", kWorldLayer);
    Script<SpawnDescriptor>(gate);
    build.QuadChild(gate, "Start Gate Face", Vector3f(0, 1.5f, 0.5f), Vector2f(3.0f, 3.0f),
                    build.TexturedMaterial("start gate", build.Texture("start gate", 16, 16, [](int x, int y) {
                        if (x < 2 || x > 13)
                            return ColorRGBA32(60, 60, 70, 255);
                        if (y >= 11 && y < 15)
                            return (x / 2) % 2 == 0 ? ColorRGBA32(230, 50, 50, 255) : ColorRGBA32(250, 250, 250, 255);
                        return ColorRGBA32(255, 255, 255, 0);
                    })),
                    kWorldLayer);
    QE::GameObject* bestMarkerObject = build.Scene("Best Marker", Vector3f(0, 0, 0), kWorldLayer);
    PlacementRule* bestMarker = Script<PlacementRule>(bestMarkerObject);
    if (bestMarker != nullptr)
        bestMarker->Prefabs = Objects({DistanceMarkerPrefab(build, "Best Distance Marker", true)});
    QE::GameObject* titleButton = build.Scene("Title Button", Vector3f(0, 0, 0), kInterfaceLayer);
    QE::GameObject* pauseButton = build.Scene("Pause Button", Vector3f(0, 0, 0), kInterfaceLayer);
    // Two more buttons that pulse at the title and the summary; the second
    // one's panel comes in with the title panels.
    QE::GameObject* pulseButtonA = build.Scene("Pulse Button A", Vector3f(0, 0, 0), kInterfaceLayer);
    QE::GameObject* pulseButtonB = build.Scene("Pulse Button B", Vector3f(0, 0, 0), kInterfaceLayer);
    build.Panel(pulseButtonB);

    // The world and its character: item prefabs of the item manager's worlds
    // and characters groups, each group's first item selected by default.
    // The world's instance copies its scene settings into the controller,
    // the main placer and slope 0 when it wakes: the same start gate,
    // terrain, rules and pursuer as the scene's and no ambient objects.
    QE::GameObject* worldObject = build.Prefab("Mountain");
    const Terrain worldTerrain = BuildTerrain(worldObject);
    Rules worldRules = WithDistanceLabels(worldObject, BuildRules(worldObject, rock, crevasse), distanceMarker);
    AddPlayerFormRules(worldObject, forms, worldRules.rules, worldRules.fixed);
    // Its pack and texture set, and the switcher that applies texture sets.
    Script<TextureSetSwitcher>(build.Scene("Texture Sets"));
    const WorldPack worldPack =
        BuildWorldPack(build, packRegistry, sceneSlope != nullptr ? sceneSlope->SurfaceMaterial : nullptr, snowSurface,
                       sceneSlope != nullptr ? sceneSlope->EdgeMaterial : nullptr, snowEdge);
    WorldItem* world = Configured<WorldItem>(worldObject, [&](WorldItem* w) {
        w->Title = Text("Mountain");
        w->Packs = worldPack.packs;
        w->TextureSet = worldPack.textureSet;
        w->WorldObject = gate;
        w->PointsPerUnit = 1.0f;
        // The follower's offsets put the player 10 units left of the view's
        // middle; a tall screen is narrower than that, so the world brings
        // the camera back over the player and a little higher.
        w->CameraOffset = QE::Vector3(-8.0f, 2.0f, 0.0f);
        w->StartPosition = QE::Vector3(0.0f, 1.0f, 0.0f);
        w->GateOffset = QE::Vector3(0.0f, 0.0f, 0.0f);
        w->AmbientPrefabs = around.ambient;
        w->MainRules = worldRules.rules;
        w->FixedPlacements = worldRules.fixed;
        w->Slope0Initial = worldTerrain.initial;
        w->Slope0Templates = worldTerrain.templates;
        w->StartDecoration = pursuer;
        w->DecorationOffsetX = -200.0f;
    });
    world->Description = Text("Snow, rocks and crevasses");
    world->TextureName = Text(AddPackPicture(build, "Mountain Picture", "mountains", ColorRGBA32(60, 120, 200, 255)));
    CharacterItem* character = Configured<CharacterItem>(build.Prefab("Racer"), [&](CharacterItem* c) {
        c->Title = Text("Racer");
        c->Description = Text("Fast from the start");
        c->TextureName = Text(AddPackPicture(build, "Racer Picture", "skier", kRacerJacket));
        c->PlayerPrefab = skier;
        c->StartDelay = 2.8f;
    });
    // A second character to unlock in the shop: priced below what a first
    // run brings in (its coins and the rank-up bonus), it skis as the first
    // in the purple it is shown in.
    CharacterItem* glider = Configured<CharacterItem>(build.Prefab("Glider"), [&](CharacterItem* c) {
        c->Title = Text("Glider");
        c->Description = Text("Light on the snow");
        c->TextureName = Text(AddPackPicture(build, "Glider Picture", "skier", kGliderJacket));
        c->BasePrice = 200;
        c->PlayerPrefab = gliderSkier;
        c->StartDelay = 2.8f;
    });
    // A pack of boosts for the run's stock (the counter is named like the
    // run's stock object, so they share their count).
    QE::GameObject* packObject = build.Prefab("Boost Pack");
    BoostItem* packStock = Script<BoostItem>(NewObject("Boost Stock", packObject));
    StockPackItem* boostPack = Configured<StockPackItem>(packObject, [&](StockPackItem* p) {
        p->Title = Text("5 Boosts");
        p->Description = Text("Five boosts for your runs");
        p->TextureName = Text(AddPackPicture(build, "Boost Pack Picture", "bolts", ColorRGBA32(240, 160, 40, 255)));
        p->BasePrice = 100;
        p->Stock = packStock;
        p->Amount = 5;
    });
    auto group = [](const char* name, std::initializer_list<Item*> groupItems, int32_t defaultIndex = 0) {
        auto* g = static_cast<ItemGroup*>(mrt::ObjectNew(mrt::GetClass<ItemGroup>()));
        g->Constructor();
        g->Name = Text(name);
        g->Items = Array<Item>(groupItems);
        g->DefaultIndex = defaultIndex;
        g->SelectedIndex = defaultIndex;
        return g;
    };
    // The items the runs are played on: one, with the runs' table.
    ScoredItem* runs = Configured<ScoredItem>(build.Prefab("Downhill"), [&](ScoredItem* i) {
        i->Title = Text("Downhill");
        i->TextureName = Text(AddPackPicture(build, "Downhill Picture", "track", ColorRGBA32(40, 140, 90, 255)));
        i->HighScoreKey = Text(GameLiterals::kHighScoreTableKey);
    });
    // The shop's categories follow the first groups' order.
    items->Groups = Array<ItemGroup>({group(GameLiterals::kWorldsGroupName, {world}),
                                      group(GameLiterals::kCharactersGroupName, {character, glider}),
                                      group(GameLiterals::kHighScoreGroupName, {runs}),
                                      group(GameLiterals::kRankItemsGroupName, {runs}),
                                      // Packs are bought, never chosen.
                                      group(kBoostPacksGroupName, {boostPack}, -1)});

    // The controller.
    QE::GameObject* controllerObject = build.Scene("Game Controller");
    EngineOf(controllerObject).SetTag(7);
    Configured<GameController>(controllerObject, [&](GameController* c) {
        c->managerPrefab = services;
        c->interfaceMask = QE::LayerMask{1 << kInterfaceLayer};
        c->worldMask = QE::LayerMask{(1 << kWorldLayer) | (1 << kPlayerLayer)};
        c->focusMask = QE::LayerMask{1 << kInterfaceLayer};
        c->interfaceCamera = interfaceCamera;
        c->startGatePrefab = gate;
        c->bestMarker = bestMarker;
        c->startDecoration = pursuer;
        c->worldMode = 1;
        c->scoreDisplay = score;
        c->resultsDialog = dialog;
        c->goalReviewPrefab = review;
        c->hudPrefab = hud;
        c->overlayPrefabA = overlayA;
        c->overlayPrefabB = overlayB;
        c->overlayPrefabC = news;
        c->menuScreenPrefab = shop;
        c->popupPrefab = popups;
        c->resultsPrefab = results;
        c->titleObject = titleObject;
        c->titleScreen = titleScreen;
        c->bonusDisplay = bonus->get_gameObject();
        c->titleButton = titleButton->get_transform();
        c->pauseButton = pauseButton->get_transform();
        c->pulseButtonA = pulseButtonA;
        c->pulseButtonB = pulseButtonB;
        c->pulseButtonAOn = true;
        c->pulseButtonBOn = true;
        MenuPanelArray* none = Array<MenuPanel>({});
        c->bootPanels = Array<MenuPanel>({bootPanel});
        // The title's panel (its name, the play button) gives way to every
        // screen the drawer opens, and to the goal review.
        c->sharedPanels = Array<MenuPanel>({shared, title});
        c->menuPanels = Array<MenuPanel>({menu});
        c->titlePanels = Array<MenuPanel>({title});
        c->titleFollowUpPanels = Array<MenuPanel>({title});
        c->runStartHidden = Array<MenuPanel>({shared, title});
        c->playPanels = Array<MenuPanel>({play, scorePanel});
        c->playPanelsAlt = Array<MenuPanel>({scorePanel});
        // The pause screen shows while paused and goes when the run goes on.
        c->playHidden = Array<MenuPanel>({playHidden, pause});
        c->pausePanels = Array<MenuPanel>({pause});
        c->pauseHidden = none;
        c->runOverPanels = Array<MenuPanel>({runOver});
        c->runOverHidden = Array<MenuPanel>({play});
        c->summaryPanels = Array<MenuPanel>({summary});
        // The shop opened from the summary takes the whole screen.
        c->summaryHidden = Array<MenuPanel>({summary, runOver});
        c->leavingHidden = Array<MenuPanel>({summary, runOver, scorePanel});
        c->titleMusic = build.Sound("title music", 8.0f, SoundKind::TitleMusic);
        c->runMusic = build.Sound("run music", 8.0f, SoundKind::RunMusic);
        c->runStartSound = build.Sound("run start", 0.5f, SoundKind::RunStart);
        c->runOverJingles = Array<SoundAsset>({build.Sound("run over", 2.0f, SoundKind::RunOver)});
    });
    Configured<Content::RunReport>(controllerObject, [](Content::RunReport* r) { r->followController = true; });
    Script<Content::HudReport>(controllerObject);
    Script<Content::PopupReport>(controllerObject);

    // Buttons register with the controller when they wake, so the objects
    // that hold them come after it (scene objects wake in file order).
    for (QE::GameObject* holder : {title->get_gameObject(), summary->get_gameObject(), dialogObject,
                                   titleScreen->get_gameObject(), play->get_gameObject(), pause->get_gameObject(),
                                   hudButtons})
    {
        if (holder == nullptr)
            continue;
        build.mainRoots.erase(std::find(build.mainRoots.begin(), build.mainRoots.end(), holder));
        build.mainRoots.push_back(holder);
    }
}
} // namespace

namespace
{
// Every object of a file with the script types it needs: all the file's
// scripts first, since reading any object may make another one it refers to.
void AddAll(FileContents& file, const std::vector<QE::GameObject*>& roots,
            const std::vector<MonoBehaviour*>& scripted = {})
{
    for (QE::GameObject* root : roots)
        file.AddScriptsOf(EngineOf(root));
    for (MonoBehaviour* behaviour : scripted)
        file.ScriptFor(*behaviour);
    for (QE::GameObject* root : roots)
        file.AddObjectsOf(EngineOf(root));
    for (MonoBehaviour* behaviour : scripted)
        file.AddScripted(*behaviour);
}
} // namespace

bool BuildGameContent(GameContentFiles& files)
{
    s_Failed = false;
    Build build(files);
    BuildBootScene(build);
    BuildMainScene(build);
    if (s_Failed)
        return false;
    AddAll(files.boot, build.bootRoots);
    AddAll(files.mainAssets, build.prefabs, build.scripted);
    for (Object* asset : build.assets)
        files.mainAssets.Add(asset);
    AddAll(files.main, build.mainRoots);
    // The scene refers to its prefabs and assets.
    files.main.ReferToAll(files.mainAssets);
    // Both refer to what they draw with in the other files.
    for (FileContents* file : {&files.main, &files.mainAssets})
    {
        for (const SharedObject<Shader>* shader :
             {&files.unlitShader, &files.transparentShader, &files.cutoutShader, &files.fontShader})
            if (shader->object != nullptr)
                file->ReferTo(*shader->file, *shader->object, shader->localID);
        if (files.fontTexture.object != nullptr)
            file->ReferTo(*files.fontTexture.file, *files.fontTexture.object, files.fontTexture.localID);
        if (files.fontMaterial.object != nullptr)
            file->ReferTo(*files.fontMaterial.file, *files.fontMaterial.object, files.fontMaterial.localID);
        if (files.quad.object != nullptr)
            file->ReferTo(*files.quad.file, *files.quad.object, files.quad.localID);
        // The default font sits beside its material.
        if (files.defaultFont != nullptr && files.fontMaterial.file != nullptr)
            file->ReferTo(*files.fontMaterial.file, *files.defaultFont, 10102);
    }
    return true;
}
