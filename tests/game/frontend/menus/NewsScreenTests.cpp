// The news screen on the HUD harness: entries configured on the screen, the
// ring of the arrows, the delayed entry sound, the seen marks in the save
// store (read again by a new screen over a store read back from its bytes),
// and where a tap goes (the address, or the store's product page on a system
// that has one).
#include "HudTestSupport.h"
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/NewsScreen.h"
#include "game/services/SaveStream.h"
#include "game/services/StorePageBinding.h"
#include "platform/ios/Application.h"
#include "platform/plugins/StoreProductPage.h"

namespace menutest
{
namespace
{
// What the store page binding is told the system version is, through TestVersion. Slot 0 holds the
// major and slot 1 the minor number, and a test may change them between two taps.
mrt::ArrayOf<int32_t>* g_Version = nullptr;
mrt::ArrayOf<int32_t>* TestVersion() { return g_Version; }

class NewsTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // The product page is one shared instance, so requests recorded by an earlier test would
        // spoil the exact count of one checked below.
        plugins::StoreProductPage::Get().Reset();
    }
    void TearDown() override
    {
        // The version source outlives the test unless it is taken back here; a later test would
        // then be answered from this test's array.
        StorePageBinding::SetVersionSource(nullptr);
        plugins::StoreProductPage::Get().Reset();
        HudTest::TearDown();
    }

    // One entry as a test writes it. Badge and product default to the empty string, so a test
    // names only what it is about; an empty url makes an entry without an address.
    struct Spec
    {
        const char* id;
        const char* url;
        const char* badge = "";
        const char* product = "";
    };
    NewsEntry* Entry(const Spec& spec)
    {
        auto* entry = static_cast<NewsEntry*>(mrt::ObjectNew(mrt::GetClass<NewsEntry>()));
        entry->id = Str(spec.id);
        entry->url = Str(spec.url);
        entry->badgePictureName = Str(spec.badge);
        entry->storeProductId = Str(spec.product);
        entry->pictureName = Str("picture");
        // Takes m_Sound as it is now, so a test that wants to hear a sound sets m_Sound before it
        // calls Screen.
        entry->sound = m_Sound;
        return entry;
    }
    MenuButton* Button(const char* name) { return NewObject(name)->AddComponent<MenuButton>(); }
    // A screen over the entries, started with a frame.
    NewsScreen* Screen(std::initializer_list<Spec> specs, int32_t startIndex = 0)
    {
        // Kept inactive until its fields are set, so that the screen's start already finds the
        // entries, the start index and the buttons.
        QE::GameObject* object = NewObject("News", false);
        NewsScreen* screen = object->AddComponent<NewsScreen>();
        auto* entries = mrt::ArrayNewOf<NewsEntry*>(mrt::GetClass<NewsEntry>(), int64_t(specs.size()));
        int64_t i = 0;
        for (const Spec& spec : specs)
            entries->Items()[i++] = Entry(spec);
        screen->configuredEntries = entries;
        screen->startIndex = startIndex;
        screen->previousButton = Button("Previous");
        screen->nextButton = Button("Next");
        screen->pictureButtons = mrt::ArrayNewOf<MenuButton*>(mrt::GetClass<MenuButton>(), 1);
        screen->pictureButtons->Items()[0] = Button("Picture");
        screen->picture = NewLabel("Picture Renderer")->GetComponent<QE::Renderer>();
        object->SetActive(true);
        RunFrame(0.02);
        // Opened after its start, as the controller's panel does.
        object->SetActive(false);
        // No frame follows, so the index the tests read right away was set by the start frame or
        // by this switching on.
        object->SetActive(true);
        return screen;
    }
    static std::string CurrentId(NewsScreen* screen)
    {
        // An index of -1 means no current entry, and the check keeps -1 from reaching the list.
        // The index counts in the filtered entries, not in configuredEntries.
        return screen->index < 0 ? "<none>" : Text(ListAt(screen->entries, screen->index)->id);
    }
    static void Tap(MenuButton* button) { button->Click(); }
    static int Tweens(QE::Component* component)
    {
        return ListCount(TweenManager::TweensWithTarget(component->get_transform(), true));
    }

    SoundAsset* m_Sound = nullptr;
};

TEST_F(NewsTest, EntriesWithoutAddressAreLeftOutAndTheArrowsRingOverTheRest)
{
    // Entry b has no address, so the filtered list is a, c: index 0 is a and index 1 is c.
    NewsScreen* screen = Screen({{"a", "https://a.invalid/"}, {"b", ""}, {"c", "https://c.invalid/"}});
    ASSERT_EQ(ListCount(screen->entries), 2);
    EXPECT_EQ(CurrentId(screen), "a");
    Tap(screen->nextButton);
    EXPECT_EQ(CurrentId(screen), "c");
    Tap(screen->nextButton);
    EXPECT_EQ(CurrentId(screen), "a") << "past the last: the first";
    Tap(screen->previousButton);
    EXPECT_EQ(CurrentId(screen), "c") << "before the first: the last";
    // The previous button was tapped once and no frame has run since, so its one tween is still
    // there.
    EXPECT_EQ(Tweens(screen->previousButton), 1) << "the arrow punches";
}

TEST_F(NewsTest, TheStartIndexIsClampedAndNoEntriesMeanNoCurrentEntry)
{
    // With two entries the start 7 is clamped to the last index 1 and -3 to 0. Without entries
    // each start gives -1, even 0, which would otherwise be valid.
    struct Case
    {
        int32_t start;
        bool withEntries;
        int32_t expected;
    } cases[] = {{7, true, 1}, {-3, true, 0}, {1, true, 1}, {0, false, -1}, {5, false, -1}, {-3, false, -1}};
    for (const Case& c : cases)
    {
        NewsScreen* screen = c.withEntries ? Screen({{"a", "https://a.invalid/"}, {"b", "https://b.invalid/"}}, c.start)
                                           : Screen({}, c.start);
        EXPECT_EQ(screen->index, c.expected) << c.start << (c.withEntries ? " with" : " without") << " entries";
    }
    // The only entry is filtered out for its empty address, which must end in the same state as no
    // configured entries.
    NewsScreen* empty = Screen({{"x", ""}});
    Tap(empty->nextButton);
    Tap(empty->previousButton);
    Tap(empty->pictureButtons->Items()[0]);
    EXPECT_EQ(empty->index, -1) << "the arrows and the picture do nothing";
    EXPECT_TRUE(ios::Application::Shared()->OpenedURLs().empty());
}

TEST_F(NewsTest, AnEntryShownTwiceWithinTheSoundDelayPlaysOnce)
{
    AddAudio();
    // Set before Screen, because the entries take the sound when they are made.
    m_Sound = NewSound();
    NewsScreen* screen = Screen({{"a", "https://a.invalid/"}});
    RunFor(0.5);
    const int before = OneShots();
    Tap(screen->nextButton); // the ring of one entry shows it again
    // Now 1.25 s after the first show but 0.75 s after the second. A sound left pending by the
    // first show would have been heard by now, since the check after the next 0.5 s shows the
    // delay to be at most 1.25 s.
    RunFor(0.75);
    EXPECT_EQ(OneShots(), before) << "the first show's sound was replaced";
    RunFor(0.5);
    EXPECT_EQ(OneShots(), before + 1);
    // Two more seconds show that the replaced sound does not come late and the played one does not
    // repeat.
    RunFor(2.0);
    EXPECT_EQ(OneShots(), before + 1);
}

TEST_F(NewsTest, ShownEntriesAreSeenAlsoAfterTheStoreIsReadBack)
{
    NewsScreen* screen =
        Screen({{"a", "https://a.invalid/", "badge-a"}, {"b", "https://b.invalid/"}, {"c", "https://c.invalid/", "badge-c"}});
    // b is unseen too, but it has no badge picture and is passed over.
    EXPECT_EQ(Text(screen->FirstUnseenPicture()), "badge-c") << "the shown first entry is seen";
    // Seen marks of a fresh store: none.
    SaveData* fresh = SaveData::New(Str("device"));
    AppManager::set_MainStore(fresh);
    // Both stores are swapped, so no seen mark can be read from or written to the old one. The
    // screen is not reopened: the marks are looked up at each call.
    AppManager::Statics().MergedStore = fresh;
    EXPECT_EQ(Text(screen->FirstUnseenPicture()), "badge-a");
    Tap(screen->nextButton);
    Tap(screen->nextButton);
    EXPECT_EQ(Text(screen->FirstUnseenPicture()), "badge-a") << "b and c seen, a not in this store";
    Tap(screen->nextButton);
    EXPECT_EQ(Text(screen->FirstUnseenPicture()), "<null>");

    // The store written and read back, as after a restart, under a new screen.
    SaveWriter writer;
    fresh->WriteBody(writer);
    SaveData* reread = SaveData::New(Str("device"));
    const size_t header = std::string("device").size(); // the store's name leads its body
    // Start and length both move by the 6 bytes of "device", so the reader begins behind the name
    // and still ends at the last byte.
    SaveReader reader(writer.Bytes().data() + header, writer.Bytes().size() - header);
    ASSERT_TRUE(SaveData::ReadBody(reread, reader));
    // Entry 0 is a. With its mark gone and c's kept, the new screen's answer tells the two marks
    // apart.
    reread->DeleteKey(ListAt(screen->entries, 0)->SeenKey());
    AppManager::set_MainStore(reread);
    AppManager::Statics().MergedStore = reread;
    screen->get_gameObject()->SetActive(false);
    // Starting at index 1 shows c, so opening the screen does not mark a as seen.
    NewsScreen* again = Screen({{"a", "https://a.invalid/", "badge-a"}, {"c", "https://c.invalid/", "badge-c"}}, 1);
    EXPECT_EQ(Text(again->FirstUnseenPicture()), "badge-a") << "c stays seen; a was forgotten on purpose";
}

TEST_F(NewsTest, AProductOpensTheStorePageOnlyOnASystemThatHasIt)
{
    StorePageBinding::SetVersionSource(&TestVersion);
    g_Version = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), 3);
    NewsScreen* screen = Screen({{"a", "https://a.invalid/", "", "12345"}, {"b", "https://b.invalid/"}});
    // Opened addresses are compared with this count, as the application object is shared.
    const size_t opened = ios::Application::Shared()->OpenedURLs().size();

    g_Version->Items()[0] = 5;
    g_Version->Items()[1] = 1;
    Tap(screen->pictureButtons->Items()[0]);
    ASSERT_EQ(ios::Application::Shared()->OpenedURLs().size(), opened + 1);
    EXPECT_EQ(ios::Application::Shared()->OpenedURLs().back(), "https://a.invalid/") << "5.x opens the address";
    EXPECT_TRUE(plugins::StoreProductPage::Get().Requests().empty());

    // The same screen now meets 9.0: the version is asked for at the tap, not when the screen
    // starts.
    g_Version->Items()[0] = 9;
    g_Version->Items()[1] = 0;
    Tap(screen->pictureButtons->Items()[0]);
    EXPECT_EQ(ios::Application::Shared()->OpenedURLs().size(), opened + 1) << "no address on 9.0";
    ASSERT_EQ(plugins::StoreProductPage::Get().Requests().size(), 1u);
    EXPECT_EQ(plugins::StoreProductPage::Get().Requests()[0].productId, "12345");

    Tap(screen->nextButton);
    Tap(screen->pictureButtons->Items()[0]);
    EXPECT_EQ(ios::Application::Shared()->OpenedURLs().back(), "https://b.invalid/") << "no product: the address";
}
} // namespace
} // namespace menutest
