// The score banner: the total floored to tens and flashed; scoring events
// held, replaced by rule, flown off with their series total; the class-wide
// suppression; the whole-number text every score is shown in.
#include "MenuTestSupport.h"
#include "game/GameLiterals.h"
#include "game/frontend/menus/NumberText.h"
#include "game/frontend/menus/ScoreBanner.h"
#include "platform/runtime/MrtFormat.h"
#include <limits>
#include <string>

namespace menutest
{
namespace
{
class ScoreBannerTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        ScoreBanner::set_Suppressed(false);
        Quarn::GameObject& object = Track(NewGameObject("Banner"));
        m_Banner = Script<ScoreBanner>(object);
        m_Banner->scoreText = NewLabel("Score", "authored");
        m_Banner->labelText = NewLabel("Label", "authored");
        m_Banner->bonusText = NewLabel("Bonus", "authored");
        m_Banner->bonusBasePosition = V(0, -1, 0);
        m_Banner->bonusFlyOffset = V(0, 2, 0);
        RunFrame();
    }
    void TearDown() override
    {
        ScoreBanner::set_Suppressed(false);
        MenuTest::TearDown();
    }
    std::string Score() { return Text(m_Banner->scoreText->get_text()); }
    std::string Label() { return Text(m_Banner->labelText->get_text()); }
    std::string Bonus() { return Text(m_Banner->bonusText->get_text()); }
    // Frames of 1/8 s, so that the timers count down exactly.
    void RunFor(double seconds)
    {
        for (int i = 0; i < int(seconds * 8.0 + 0.5); ++i)
            RunFrame(0.125);
    }

    ScoreBanner* m_Banner = nullptr;
};

TEST_F(ScoreBannerTest, StartEmptiesTheTextsAndTheTotalIsFlooredToTens)
{
    EXPECT_EQ(Score(), "");
    EXPECT_EQ(Label(), "");
    EXPECT_EQ(Bonus(), "");
    const struct
    {
        float total;
        const char* shown;
    } cases[] = {{1239.7f, "1230"}, {9.9f, "0"}, {10.0f, "10"}, {0.0f, "0"}, {-15.5f, "-10"}, {5e12f, "2147483640"}};
    for (const auto& c : cases)
    {
        m_Banner->SetScore(false, c.total);
        EXPECT_EQ(Score(), c.shown) << c.total;
    }
}

TEST_F(ScoreBannerTest, AFlashTurnsTheTotalYellowAndFadesBackToWhite)
{
    QE::Material* material = MaterialOf(m_Banner->scoreText);
    m_Banner->SetScore(false, 100.0f);
    RunFrame(0.1);
    ExpectColor(material->get_color(), QE::Color(1, 1, 1, 1));

    m_Banner->SetScore(true, 200.0f);
    RunFrame(0.1);
    // 0.4 of 0.5 s left: most of the way to yellow.
    ExpectColor(material->get_color(), QE::Color::Lerp(QE::Color(1, 1, 1, 1), m_Banner->flashColor, 0.8f));
    RunFor(0.5);
    ExpectColor(material->get_color(), QE::Color(1, 1, 1, 1));
    EXPECT_EQ(m_Banner->flashTimer, 0.0f);
}

TEST_F(ScoreBannerTest, EventsReplaceByLabelAndPointsAndTheHoldEndsWithTheSeriesTotal)
{
    m_Banner->ShowEvent(3, Str("Flip"), 50.0f);
    EXPECT_EQ(Label(), "Flip");
    EXPECT_EQ(Bonus(), "+50");
    tweentest::ExpectNear(m_Banner->bonusText->get_transform()->get_localPosition(), V(0, -1, 0));

    // The same label with fewer points replaces it; another label with fewer
    // points does not.
    m_Banner->ShowEvent(3, Str("Flip"), 40.0f);
    EXPECT_EQ(Bonus(), "+40");
    m_Banner->ShowEvent(1, Str("Spin"), 30.0f);
    EXPECT_EQ(Label(), "Flip");
    EXPECT_EQ(Bonus(), "+40");
    m_Banner->ShowEvent(3, Str("Flip"), 50.0f);

    // The label is opaque for the first half of the hold and fades in the
    // second.
    QE::Material* labelMaterial = MaterialOf(m_Banner->labelText);
    RunFor(1.0);
    EXPECT_NEAR(labelMaterial->get_color().a, 1.0f, 1e-4f);
    RunFor(1.0);
    EXPECT_NEAR(labelMaterial->get_color().a, 2.0f / 3.0f, 1e-3f);
    RunFor(1.0);
    EXPECT_EQ(Label(), "");
    EXPECT_EQ(Bonus(), "+150") << "count 3 times 50 points";
    EXPECT_EQ(m_Banner->seriesCount, 0);
    RunFor(0.5);
    tweentest::ExpectNear(m_Banner->bonusText->get_transform()->get_localPosition(), V(0, 1, 0), 1e-3f);
    EXPECT_NEAR(MaterialOf(m_Banner->bonusText)->get_color().a, 0.0f, 1e-4f);

    // A finished hold keeps the last value: a smaller event with another
    // label still waits until Clear.
    m_Banner->ShowEvent(1, Str("Spin"), 30.0f);
    EXPECT_EQ(Label(), "");
    m_Banner->Clear();
    m_Banner->ShowEvent(1, Str("Spin"), 30.0f);
    EXPECT_EQ(Label(), "Spin");
    EXPECT_NEAR(MaterialOf(m_Banner->bonusText)->get_color().a, 1.0f, 1e-4f) << "a new event is opaque again";
}

TEST_F(ScoreBannerTest, ResetCountDropsTheSeriesTotal)
{
    m_Banner->ShowEvent(4, Str("Jump"), 25.0f);
    m_Banner->ResetCount();
    RunFor(3.125);
    EXPECT_EQ(Bonus(), "+25");
}

TEST_F(ScoreBannerTest, SuppressionDropsEventsAndClearsAnOpenHoldAtTheNextFrame)
{
    m_Banner->ShowEvent(2, Str("Flip"), 50.0f);
    ScoreBanner::set_Suppressed(true);
    EXPECT_EQ(Label(), "Flip");
    RunFrame(0.1);
    EXPECT_EQ(Label(), "");
    EXPECT_EQ(Bonus(), "");
    EXPECT_EQ(m_Banner->holdTimer, 0.0f);
    m_Banner->ShowEvent(2, Str("Spin"), 80.0f);
    EXPECT_EQ(Label(), "");
    ScoreBanner::set_Suppressed(false);
    m_Banner->ShowEvent(2, Str("Spin"), 80.0f);
    EXPECT_EQ(Label(), "Spin");
}

// A whole number reads as the runtime's whole-number format writes it.
TEST_F(MenuTest, WholeNumbersReadAsTheRuntimeFormatsThem)
{
    const std::string format = GameLiterals::kWholeNumberFormat;
    for (int64_t value : {int64_t(0), int64_t(7), int64_t(-7), int64_t(10), int64_t(-1000), int64_t(1234567890123),
                          std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()})
    {
        const std::u16string expected = mrt::FormatInt64(value, std::u16string(format.begin(), format.end()), 8);
        EXPECT_EQ(Text(WholeNumberText(value)), Text(mrt::StringNewUtf16(expected.data(), int32_t(expected.size()))))
            << value;
    }
}
} // namespace
} // namespace menutest
