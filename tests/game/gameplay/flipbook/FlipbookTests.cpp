// Sprite quads and flipbook animation: the shared quad and its pixel
// rectangle, atlas frames running left to right and wrapping, frame timing
// and stalls, restarts, the ends of an animation, stepping back, frames of
// ready meshes on a material without a texture, frame scaling, keyframed
// child transforms and the animation's sound.
#include "game/gameplay/flipbook/FlipbookAnimator.h"
#include "render/mesh/MeshFilter.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/gameplay/GameplayAudioSupport.h"
#include "tests/game/gameplay/TexturedObjectSupport.h"
#include "tests/game/gameplay/slope/SlopeTestSupport.h"

namespace flipbooktest
{
using namespace slopetest;

// An animator that counts the texture coordinates it writes.
struct CountingFlipbook : FlipbookAnimator
{
    // One count for all animators, so tests compare it with an earlier reading or expect it to
    // stay 0.
    static inline int writes = 0;
    void Constructor() { FlipbookAnimator::Constructor(); }
    void CountWrites(mrt::ArrayOf<QE::Vector2>* uvs, float u0, float u1, float vb, float vt)
    {
        ++writes;
        // The base still does the real write, so a test can check the number of writes and the
        // coordinates they leave.
        WriteUvs(uvs, u0, u1, vb, vt);
    }
};

MRT_CLASS(CountingFlipbook, FlipbookAnimator, "GameTests.dll", "FlipbookTests", "CountingFlipbook")
{
    c.Method<&CountingFlipbook::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    // Registered as a virtual method under the base's name WriteUvs, so the animator's own drawing
    // arrives at CountWrites. Under another name the counter would stay at 0 and the tests that
    // expect no writes would pass without proving anything.
    c.Method<&CountingFlipbook::CountWrites>("WriteUvs", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}
} // namespace flipbooktest

namespace
{
using namespace flipbooktest;
using QE::Rect;

// The fixture stacks audio support on textured objects on the script frame harness. A usual test
// builds an animator with AddAnimator, hands it animations with Give, starts one with Play and
// lets Frame advance the time.
class FlipbookTest : public gameplaytest::GameplayAudioTest<gameplaytest::TexturedObjectTest<SlopeTest>>
{
protected:
    void SetUp() override
    {
        GameplayAudioTest::SetUp();
        // The counter is static and outlives a test, so each one starts it again from 0.
        CountingFlipbook::writes = 0;
    }
    // An animator on a 64 x 64 atlas (or a material without a texture).
    CountingFlipbook* AddAnimator(bool textured = true)
    {
        return Script<CountingFlipbook>(NewTexturedObject("Sprite", 64, 64, textured));
    }
    static FlipbookAnimation* Animation(const char* name, const std::function<void(FlipbookAnimation*)>& configure = {})
    {
        // ObjectNew only makes the object; the constructor is called by hand to set the defaults.
        // configure runs last so that it can override them.
        auto* animation = static_cast<FlipbookAnimation*>(mrt::ObjectNew(mrt::GetClass<FlipbookAnimation>()));
        animation->Constructor();
        animation->Name = mrt::StringNew(name);
        if (configure)
            configure(animation);
        return animation;
    }
    static void Give(FlipbookAnimator* animator, std::vector<FlipbookAnimation*> animations)
    {
        // Replaces the whole array and starts nothing; a Play or the animator's start must follow.
        animator->Animations = mrt::ArrayNewOf<FlipbookAnimation*>(mrt::GetClass<FlipbookAnimation>(), int64_t(animations.size()));
        std::copy(animations.begin(), animations.end(), animator->Animations->Items());
    }
    // The pixel rectangle the quad's texture coordinates show.
    static Rect Shown(SpriteQuad* quad)
    {
        const QE::Vector2* uv = quad->Uvs->Items();
        const float w = quad->TextureWidth;
        const float h = quad->TextureHeight;
        // Undoes the mapping from pixels to texture coordinates. Corner 0 is top left, 1 bottom
        // left and 2 top right, and v runs upwards while rectangles count y from the top. On a 64
        // x 64 texture, uv[0] = (0.25, 0.875), uv[1].y = 0.625 and uv[2].x = 0.75 give Rect(16, 8,
        // 32, 16).
        return Rect(uv[0].x * w, (1.0f - uv[0].y) * h, (uv[2].x - uv[0].x) * w, (uv[0].y - uv[1].y) * h);
    }
    static void ExpectShown(SpriteQuad* quad, Rect expected)
    {
        const Rect shown = Shown(quad);
        EXPECT_NEAR(shown.m_X, expected.m_X, 1e-3f);
        EXPECT_NEAR(shown.m_Y, expected.m_Y, 1e-3f);
        EXPECT_NEAR(shown.m_Width, expected.m_Width, 1e-3f);
        EXPECT_NEAR(shown.m_Height, expected.m_Height, 1e-3f);
    }
    static std::string Name(FlipbookAnimator* animator) { return ToUtf8(animator->get_CurrentName()); }
    static std::string ToUtf8(mrt::String* text)
    {
        // Three bytes for each UTF-16 unit are enough: a single unit needs at most 3, and a
        // surrogate pair needs 4 for its two units. The resize then cuts the string to the bytes
        // written. The text must not be null, as its length is read first.
        std::string out(size_t(text->length) * 3, '\0');
        out.resize(mrt::Utf16ToUtf8(text->chars, size_t(text->length), out.data()));
        return out;
    }
    static ::Mesh* Shows(SpriteQuad* quad) { return Engine<::MeshFilter>(quad->GetFilter())->GetSharedMeshID(); }
};

TEST_F(FlipbookTest, TheQuadIsSharedAndShowsItsRectangle)
{
    CountingFlipbook* first = AddAnimator();
    CountingFlipbook* second = AddAnimator();
    ASSERT_NE(first->QuadMesh, nullptr);
    EXPECT_EQ(Shows(first), Engine<::Mesh>(first->QuadMesh));
    EXPECT_EQ(ToUtf8(first->QuadMesh->get_name()), GameLiterals::kSpriteQuadMeshName);
    EXPECT_EQ(first->Vertices, second->Vertices) << "one set of corners for every quad";
    EXPECT_EQ(first->Triangles, second->Triangles);
    // The texture coordinates are the part each quad owns, since two quads can show different
    // rectangles at once.
    EXPECT_NE(first->Uvs, second->Uvs);
    // Both triangles run clockwise with x to the right and y up: top left, top right, bottom left,
    // then bottom left, top right, bottom right. Changing the order of the corners means changing
    // these indices and the texture coordinates with them.
    EXPECT_EQ(std::vector<int32_t>(first->Triangles->Items(), first->Triangles->Items() + 6),
              (std::vector<int32_t>{0, 2, 1, 1, 2, 3}));
    ExpectNear(first->Vertices->Items()[0], V(-0.5f, 0.5f));
    ExpectNear(first->Vertices->Items()[3], V(0.5f, -0.5f));
    EXPECT_EQ(first->get_TextureWidth(), 64.0f);
    // The empty rectangle is the whole texture.
    ExpectShown(first, Rect(0.0f, 0.0f, 64.0f, 64.0f));
    // Left is 16 / 64 = 0.25 and right (16 + 32) / 64 = 0.75. The top edge lies 8 / 64 = 0.125
    // below the texture's top and the bottom edge (8 + 16) / 64 = 0.375, both subtracted from 1
    // because v runs upwards.
    first->SetUvRect(Rect(16.0f, 8.0f, 32.0f, 16.0f));
    const QE::Vector2* uv = first->Uvs->Items();
    EXPECT_FLOAT_EQ(uv[0].x, 0.25f);
    EXPECT_FLOAT_EQ(uv[0].y, 1.0f - 0.125f);
    EXPECT_FLOAT_EQ(uv[1].y, 1.0f - 0.375f);
    EXPECT_FLOAT_EQ(uv[3].x, 0.75f);
}

TEST_F(FlipbookTest, AtlasFramesRunLeftToRightAndWrapToTheNextRow)
{
    CountingFlipbook* animator = AddAnimator();
    Give(animator, {Animation("walk")});
    ASSERT_TRUE(animator->Play(mrt::StringNew("walk")));
    // Frames of 32 x 32 on a 64 wide atlas make two columns, so frame 2 starts the second row at
    // (0, 32).
    const Rect expected[4] = {Rect(0, 0, 32, 32), Rect(32, 0, 32, 32), Rect(0, 32, 32, 32), Rect(32, 32, 32, 32)};
    for (int32_t frame = 0; frame < 4; ++frame)
    {
        SCOPED_TRACE(frame);
        // Sets the frame directly and draws it with ApplyFrame, which leaves timing out of this
        // test.
        animator->Frame = frame;
        animator->ApplyFrame();
        ExpectShown(animator, expected[frame]);
    }
}

TEST_F(FlipbookTest, FramesLastOnePeriodAndAStallDrawsOnlyTheLastFrame)
{
    CountingFlipbook* animator = AddAnimator();
    Give(animator, {Animation("walk")});
    animator->Play(mrt::StringNew("walk"));
    Frame(0.1);
    Frame(0.1);
    EXPECT_EQ(animator->Frame, 0);
    Frame(0.1);
    EXPECT_EQ(animator->Frame, 1) << "0.3 s passed a quarter second";
    // The time past the period is carried over, 0.3 - 0.25 = 0.05, so uneven frame times do not
    // slow the animation down.
    EXPECT_NEAR(animator->FrameTime, 0.05f, 1e-4f);
    ExpectShown(animator, Rect(32, 0, 32, 32));

    // Three periods in one update: three steps, wrapping, one drawing.
    animator->set_Speed(4.0f);
    const int writes = CountingFlipbook::writes;
    // At speed 4 the 0.2 s count as 0.8, and with the 0.05 carried over make 0.85: three periods
    // of 0.25. The frame goes 1, 2, 3, 0, but only the last of them is written to the quad.
    Frame(0.2);
    EXPECT_EQ(animator->Frame, 0);
    EXPECT_EQ(CountingFlipbook::writes, writes + 1);
    ExpectShown(animator, Rect(0, 0, 32, 32));
}

TEST_F(FlipbookTest, OnlyAForcedPlayRestartsTheCurrentAnimation)
{
    CountingFlipbook* animator = AddAnimator();
    FlipbookAnimation* walk = Animation("walk", [](FlipbookAnimation* a) { a->StartFrame = 1; });
    Give(animator, {walk});
    animator->Play(mrt::StringNew("walk"));
    EXPECT_EQ(animator->Frame, 1);
    // Moves the animation off its start by hand, so that a restart would show in both the frame
    // and the time.
    animator->Frame = 3;
    animator->FrameTime = 0.2f;
    // Playing the current animation again still returns true: the result tells that the name was
    // found, not that anything restarted.
    EXPECT_TRUE(animator->Play(mrt::StringNew("walk")));
    EXPECT_EQ(animator->Frame, 3);
    EXPECT_EQ(animator->FrameTime, 0.2f);
    EXPECT_TRUE(animator->Play(mrt::StringNew("walk"), true));
    EXPECT_EQ(animator->Frame, 1);
    EXPECT_EQ(animator->FrameTime, 0.0f);
    // With KeepFrame even a forced play leaves the frame where it is instead of going back to
    // StartFrame 1.
    walk->KeepFrame = true;
    animator->Frame = 3;
    animator->Play(mrt::StringNew("walk"), true);
    EXPECT_EQ(animator->Frame, 3);

    // An unknown name changes nothing but the queue.
    animator->PlayNext(mrt::StringNew("walk"));
    EXPECT_FALSE(animator->Play(mrt::StringNew("fly"), true));
    EXPECT_EQ(animator->Current, walk);
    EXPECT_EQ(animator->Frame, 3);
    EXPECT_EQ(ToUtf8(animator->Queued), "");
}

TEST_F(FlipbookTest, AtTheEndAQueuedNameWinsThenLoopHoldOrTheDefault)
{
    struct Row
    {
        const char* what;
        bool loop;
        bool hold;
        const char* queued;
        const char* defaultName;
        const char* expectedName;
        int32_t expectedFrame;
    };
    // The flags overlap on purpose to show the order of precedence. The loop row also holds, so
    // looping wins over holding; the hold row has a default, so holding wins over the default. A
    // default equal to the animation that just ended does not restart it.
    const Row rows[] = {
        {"loop", true, true, "", "idle", "once", 0},
        {"hold", false, true, "", "idle", "once", 1},
        {"default", false, false, "", "idle", "idle", 0},
        {"queued over loop", true, true, "jump", "idle", "jump", 0},
        {"queued over hold", false, true, "jump", "idle", "jump", 0},
        {"no default: the last frame stays", false, false, "", "", "once", 1},
        {"the default ended: the last frame stays", false, false, "", "once", "once", 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        CountingFlipbook* animator = AddAnimator();
        Give(animator, {Animation("once", [&](FlipbookAnimation* a) {
                            a->FrameCount = 2;
                            a->Loop = row.loop;
                            a->HoldLast = row.hold;
                        }),
                        Animation("idle"), Animation("jump")});
        Frame(); // started, with no default yet
        // Set after the first frame because the animator's start plays the default, and here the
        // default should matter only when "once" ends.
        animator->DefaultAnimation = mrt::StringNew(row.defaultName);
        animator->Play(mrt::StringNew("once"));
        // Queued after Play, since a Play call can clear the queue. An empty name queues nothing.
        animator->PlayNext(mrt::StringNew(row.queued));
        // Through the frame loop: two periods and a little.
        Frame(0.26);
        // The first 0.26 s lead to frame 1 with 0.01 left over; the second make 0.27 and pass the
        // end of the two frames, where the choice is made. The small rest keeps the next animation
        // on its frame 0.
        Frame(0.26);
        EXPECT_EQ(Name(animator), row.expectedName);
        EXPECT_EQ(animator->Frame, row.expectedFrame);
    }
}

TEST_F(FlipbookTest, StepBackFromTheFirstFrameGoesToTheLastWithoutDrawing)
{
    CountingFlipbook* animator = AddAnimator();
    Give(animator, {Animation("walk")});
    animator->Play(mrt::StringNew("walk"));
    const int writes = CountingFlipbook::writes;
    animator->StepBack();
    EXPECT_EQ(animator->Frame, 3);
    animator->StepBack();
    EXPECT_EQ(animator->Frame, 2);
    EXPECT_EQ(CountingFlipbook::writes, writes);
    // The quad still shows frame 0 although Frame is 2: StepBack changes the number alone, and the
    // picture waits for the next drawing.
    ExpectShown(animator, Rect(0, 0, 32, 32));
}

TEST_F(FlipbookTest, WithoutATextureTheCoordinatesStayAndReadyMeshesStillShow)
{
    CountingFlipbook* animator = AddAnimator(false);
    EXPECT_EQ(animator->TextureWidth, 0.0f);
    // Pixels cannot be turned into coordinates over a width of 0, so the call leaves all four
    // corners as they were and writes nothing.
    animator->SetUvRect(Rect(0, 0, 32, 32));
    for (int i = 0; i < 4; ++i)
        ExpectNear(V(animator->Uvs->Items()[i].x, animator->Uvs->Items()[i].y), V(0.0f, 0.0f));
    EXPECT_EQ(CountingFlipbook::writes, 0);

    QE::Mesh* meshes[2];
    for (QE::Mesh*& mesh : meshes)
    {
        mesh = static_cast<QE::Mesh*>(mrt::ObjectNew(mrt::GetClass<QE::Mesh>()));
        mesh->Constructor();
    }
    Give(animator, {Animation("spin", [&](FlipbookAnimation* a) {
        a->FrameCount = 3;
        // Two meshes for three frames, so the last frame has no mesh of its own.
        a->Meshes = mrt::ArrayNewOf<QE::Mesh*>(mrt::GetClass<QE::Mesh>(), 2);
        a->Meshes->Items()[0] = meshes[0];
        a->Meshes->Items()[1] = meshes[1];
    })});
    animator->Play(mrt::StringNew("spin"));
    EXPECT_EQ(Shows(animator), Engine<::Mesh>(meshes[0]));
    Frame(0.26);
    EXPECT_EQ(Shows(animator), Engine<::Mesh>(meshes[1]));
    Frame(0.26);
    EXPECT_EQ(animator->Frame, 2) << "past the meshes: an atlas frame, which cannot be mapped";
    EXPECT_EQ(CountingFlipbook::writes, 0);
}

TEST_F(FlipbookTest, BiggerFramesDrawBiggerAndStopReturnsToTheBaseImage)
{
    CountingFlipbook* animator = AddAnimator();
    animator->get_transform()->set_localScale(V(2.0f, 2.0f, 1.0f));
    animator->BaseScale = V(2.0f, 2.0f, 1.0f);
    animator->UvRect = Rect(0, 0, 16, 32);
    Give(animator, {Animation("wide", [](FlipbookAnimation* a) { a->FrameRect = Rect(0, 0, 32, 16); })});
    animator->Play(mrt::StringNew("wide"));
    // The frame's size relative to the base rectangle scales each axis: 2 * 32 / 16 = 4 across and
    // 2 * 16 / 32 = 1 down.
    ExpectNear(animator->get_transform()->get_localScale(), V(4.0f, 1.0f, 1.0f));
    // Stop undoes both effects of the frame: the scale goes back to the base and the quad shows
    // UvRect again.
    animator->Stop();
    EXPECT_EQ(animator->Current, nullptr);
    EXPECT_EQ(Name(animator), "");
    ExpectNear(animator->get_transform()->get_localScale(), V(2.0f, 2.0f, 1.0f));
    ExpectShown(animator, Rect(0, 0, 16, 32));
}

TEST_F(FlipbookTest, KeyedChildrenMoveSmoothlyBetweenFrames)
{
    CountingFlipbook* animator = AddAnimator();
    Quarn::GameObject& child = Track(NewGameObject("Hand"));
    QE::Transform* hand = Wrap<QE::GameObject>(&child)->get_transform();
    hand->set_parent(animator->get_transform());
    auto* track = static_cast<FlipbookTrack*>(mrt::ObjectNew(mrt::GetClass<FlipbookTrack>()));
    track->Constructor();
    track->Target = hand;
    track->Keys = mrt::ArrayNewOf<FlipbookKey*>(mrt::GetClass<FlipbookKey>(), 2);
    for (int i = 0; i < 2; ++i)
    {
        hand->set_localPosition(V(2.0f * float(i), 0.0f));
        hand->set_localRotation(QE::Quaternion::get_identity());
        track->Keys->Items()[i] = static_cast<FlipbookKey*>(mrt::ObjectNew(mrt::GetClass<FlipbookKey>()));
        // The key takes the child's local transform as it stands now, so the child is posed before
        // each one is made: x = 0 for the first key and x = 2 for the second.
        track->Keys->Items()[i]->Constructor(hand);
    }
    Give(animator, {Animation("wave", [&](FlipbookAnimation* a) {
        a->FrameCount = 2;
        a->Tracks = mrt::ArrayNewOf<FlipbookTrack*>(mrt::GetClass<FlipbookTrack>(), 1);
        a->Tracks->Items()[0] = track;
    })});
    animator->Play(mrt::StringNew("wave"));
    // The child was left at x = 2 by the last key; Play alone puts it on the first, before any
    // frame runs.
    ExpectNear(hand->get_localPosition(), V(0.0f, 0.0f));
    // Half of the 0.25 s period, so the child is halfway between the keys: x = 1.
    Frame(0.125);
    ExpectNear(hand->get_localPosition(), V(1.0f, 0.0f), 1e-3f);
    // On the last key of a looping animation the next key is the first.
    Frame(0.25);
    EXPECT_EQ(animator->Frame, 1);
    // 0.375 s in total is frame 1 plus half a period, halfway from x = 2 back to x = 0.
    ExpectNear(hand->get_localPosition(), V(2.0f - 2.0f * 0.5f, 0.0f), 1e-3f);
}

TEST_F(FlipbookTest, TheDefaultPlaysAtStartAndAnAnimationsSoundFollowsIt)
{
    GameAudioManager* manager = AddAudio();
    SoundAsset* hum = NewSound(NewClip(44100, "hum"));
    CountingFlipbook* animator = AddAnimator();
    // The source sits on the animator's own object and is never handed to it; the animator finds
    // it there.
    QE::AudioSource* source = animator->get_gameObject()->AddComponent<QE::AudioSource>();
    Give(animator, {Animation("idle"), Animation("hover", [&](FlipbookAnimation* a) { a->Sound = hum; })});
    animator->DefaultAnimation = mrt::StringNew("idle");
    Frame();
    EXPECT_EQ(Name(animator), "idle");
    EXPECT_FALSE(source->get_isPlaying());

    animator->Play(mrt::StringNew("hover"));
    // Play sets up the source at once, with no frame in between: the clip, the looping and the
    // start.
    EXPECT_EQ(source->get_clip(), hum->Clip);
    EXPECT_TRUE(source->get_loop());
    EXPECT_TRUE(source->get_isPlaying());
    animator->Play(mrt::StringNew("idle"));
    EXPECT_FALSE(source->get_isPlaying()) << "its sound stops with it";

    // With sound switched off the animation can still be played, but its source stays silent.
    manager->set_SoundOn(false);
    animator->Play(mrt::StringNew("hover"));
    EXPECT_FALSE(source->get_isPlaying());
}

TEST_F(FlipbookTest, StoredFieldsInOrder)
{
    CountingFlipbook* animator = AddAnimator();
    // Names, types and order are all compared, so adding, renaming or moving a stored field fails
    // here.
    EXPECT_EQ(gametest::ScriptFields(*Engine<MonoBehaviour>(animator)), (gametest::Fields{{"UvRect", "Rectf"},
                                                                                         {"PresetMesh", "PPtr<$Mesh>"},
                                                                                         {"UseRealTime", "UInt8"},
                                                                                         {"Animations", "FlipbookAnimation"},
                                                                                         {"DefaultAnimation", "string"},
                                                                                         {"Speed", "float"}}));
    EXPECT_EQ(animator->Speed, 1.0f);
    // The tests above build on these defaults: 4 frames at 4 per second give the 0.25 s period and
    // the wrap after frame 3, and the width of 32 gives the two columns of the atlas.
    FlipbookAnimation* animation = Animation("walk");
    EXPECT_EQ(animation->FrameCount, 4);
    EXPECT_EQ(animation->Fps, 4.0f);
    EXPECT_TRUE(animation->Loop);
    EXPECT_TRUE(animation->HoldLast);
    EXPECT_FALSE(animation->KeepFrame);
    EXPECT_EQ(animation->FrameRect.m_Width, 32.0f);
}
} // namespace
