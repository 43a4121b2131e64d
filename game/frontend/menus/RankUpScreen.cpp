/*
 * Plays the presentation of a newly reached rank as one coroutine, started from Start.
 * CollectLines first gathers what the current rank brings: free items, an extra reward and a bonus
 * amount. Sequence then reveals the badge and title, adds one row per line with pauses between
 * them, and counts the coins up on a line with an amount before having the rank paid and saved.
 * Each line keeps a pointer to its row, so that the rows can be hidden together with the panel at
 * the end.
 */
#include "game/frontend/menus/RankUpScreen.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/frontend/menus/NumberText.h"
#include "game/services/AppManager.h"
#include "game/services/InstanceUtils.h"
#include "game/services/Item.h"
#include "game/services/ItemManager.h"
#include "game/services/RankManager.h"
#include "game/services/SaveStream.h"
#include "game/services/ScoredItem.h"
#include "game/services/SoundAsset.h"
#include "game/services/WorldItem.h"
#include "scriptapi/core/CoreClasses.h"
#include <algorithm>
#include <cmath>
#include <string>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
mrt::String* Literal(const char* utf8) { return mrt::StringNew(utf8); }

// The icon component of a prefab given as an object (the item menus keep
// their icons as objects); none when it has none.
RewardIcon* IconOf(QE::Object* prefab)
{
    // Accepts a RewardIcon itself, a GameObject or another component, and looks on the same object
    // for the icon in the last two cases. Anything else gives null, which CollectLines uses to
    // leave an item out.
    if (!Exists(prefab))
        return nullptr;
    if (mrt::IsInstance(prefab, mrt::GetClass<RewardIcon>()))
        return static_cast<RewardIcon*>(prefab);
    if (mrt::IsInstance(prefab, mrt::GetClass<QE::GameObject>()))
        return static_cast<QE::GameObject*>(prefab)->GetComponent<RewardIcon>();
    if (mrt::IsInstance(prefab, mrt::GetClass<QE::Component>()))
        return static_cast<QE::Component*>(prefab)->GetComponent<RewardIcon>();
    return nullptr;
}

// The first record whose MinRank equals the rank exactly; later duplicates are ignored. A null
// array or null entries simply give no match.
RankReward* FirstForRank(mrt::ArrayOf<RankReward*>* records, int32_t rank)
{
    for (int64_t i = 0; records != nullptr && i < int64_t(records->Length()); ++i)
        if (RankReward* record = records->Items()[i]; record != nullptr && record->MinRank == rank)
            return record;
    return nullptr;
}

mrt::String* ItemLineText(Item* item)
{
    const char* suffix = "";
    // The scored test comes first and wins if both would hold. An item of neither type gets no
    // suffix, and one without a title shows the suffix alone.
    if (mrt::IsInstance(item, mrt::GetClass<ScoredItem>()))
        suffix = L::kRankUpScoredSuffix;
    else if (mrt::IsInstance(item, mrt::GetClass<WorldItem>()))
        suffix = L::kRankUpWorldSuffix;
    const std::string text = (item->Title != nullptr ? ToUtf8(item->Title) : std::string()) + suffix;
    return mrt::StringNew(text.c_str());
}

mrt::Coroutine Sequence(RankUpScreen* self)
{
    TweenManager::To(self->get_transform(), 1.5f,
                     TweenConfig::New()->EulerAngles(QE::Vector3(0.0f, 0.0f, 30.0f), true)->SetEaseType(EaseType::Punch));
    RankManager* ranks = Checked(RankManager::get_Instance());
    Rank* rank = Checked(ranks->get_CurrentRankInfo());
    // Read once at the start, so the payment further down is for the rank being presented even if
    // the rank changes during the waits.
    const int32_t rankNumber = ranks->get_Rank();
    Checked(self->titleText)->set_Text(rank->Title);
    InstanceUtils::InstantiateUnderReset(rank->Emblem, Checked(self->badgeParent));
    RankRewardLineList* lines = self->CollectLines();

    Checked(self->backdrop)->get_gameObject()->SetActive(true);
    // Title and badge are filled in first, then hidden for 1.5 seconds, the length of the opening
    // punch, and revealed together afterwards.
    self->titleText->get_gameObject()->SetActive(false);
    self->badgeParent->get_gameObject()->SetActive(false);
    co_yield QE::WaitForSeconds::New(1.5f);

    self->badgeParent->get_gameObject()->SetActive(true);
    self->titleText->get_gameObject()->SetActive(true);
    PlayInterfaceSound(self->rankUpSound);
    self->Pop(self->badgeParent);
    self->Pop(self->titleText);
    co_yield QE::WaitForSeconds::New(0.5f);

    PlayInterfaceSound(rank->Sound);
    int32_t lineIndex = 0;
    for (int32_t i = 0; i < ListCount(lines); ++i)
    {
        RankRewardLine* line = ListAt(lines, i);
        co_yield QE::WaitForSeconds::New(1.0f);
        QE::Object* clone = QE::Object::Instantiate(Checked(self->rowPrefab)->get_gameObject());
        RankRewardRow* row = Checked(Checked(static_cast<QE::GameObject*>(clone))->GetComponent<RankRewardRow>());
        row->Setup(line->icon, line->text, lineIndex, line->textOffsetX);
        ++lineIndex;
        // Remembered for the end of the sequence, where the rows are found again through their
        // lines.
        line->row = row;
        co_yield QE::WaitForSeconds::New(0.5f);

        PlayInterfaceSound(Checked(line->icon)->sound);
        self->Pop(row->iconParent);
        self->Pop(row->label);
        // Only the bonus line carries an amount. The others have 0, so their counter stays hidden
        // as Setup left it.
        if (line->amount >= 1)
        {
            // Read before the payment below, so the count starts from the balance without this
            // reward.
            const int32_t start = AppManager::get_Coins();
            float elapsed = 0.0f;
            const float duration = 1.0f;
            Checked(row->counter)->SetActive(true);
            while (elapsed < duration)
            {
                // Capped at the duration, so the last step shows exactly start plus amount. From
                // 1200 with an amount of 500, a quarter of a second shows 1325 and the full second
                // 1700.
                elapsed = std::min(duration, elapsed + QE::Time::get_deltaTime());
                // Computed in double, which holds every 32-bit integer exactly and leaves room for
                // a sum beyond that range. Rounding up keeps the shown value whole.
                const double shown = std::ceil(double(start) + double(line->amount) * double(elapsed) / double(duration));
                Checked(row->counterText)->set_Text(WholeNumberText(int64_t(shown)));
                // Gives control back after each step, so that the next pass adds the time of a new
                // frame.
                co_yield QE::WaitForSeconds::New(0.0f);
            }
            self->Pop(row->counter->get_transform());
            // Credited once, with the mark of the rank paid beside it: a rank
            // whose sequence is cut short is paid by the next start instead,
            // and a rank paid there is not paid again here. A reward is saved
            // at once.
            ranks->PayRanksUpTo(rankNumber);
            AppManager::SaveIfDirty();
        }
    }
    co_yield QE::WaitForSeconds::New(5.0f);

    Checked(self->panel)->Hide();
    // The rows are instantiated without a parent here, so each is hidden through its own panel.
    // One that no longer exists is skipped.
    for (int32_t i = 0; i < ListCount(lines); ++i)
        if (RankRewardRow* row = ListAt(lines, i)->row; Exists(row))
            Checked(row->rowPanel)->Hide();
}
} // namespace

// The icon is the prefab, not a copy; Setup makes the copy. The row is not set here, since it
// exists only once Sequence reaches the line.
RankRewardLine* RankRewardLine::New(RewardIcon* icon, mrt::String* text, int32_t amount, float textOffsetX)
{
    auto* line = static_cast<RankRewardLine*>(mrt::ObjectNew(mrt::GetClass<RankRewardLine>()));
    line->icon = icon;
    line->text = text;
    line->amount = amount;
    line->textOffsetX = textOffsetX;
    return line;
}

void RankRewardRow::Setup(RewardIcon* iconPrefab, mrt::String* text, int32_t index, float textOffsetX)
{
    QE::Transform* own = Checked(root);
    const QE::Vector3 at = own->get_localPosition();
    // Shifts the row from its present place by index steps: with a rowStep y of -1, index 2 lands
    // 2 units lower. Both this and the label shift add to the current position, so Setup must run
    // only once per row.
    own->set_localPosition(QE::Vector3(at.x + rowStep.x * float(index), at.y + rowStep.y * float(index),
                                       at.z + rowStep.z * float(index)));
    InstanceUtils::InstantiateUnder(iconPrefab, Checked(iconParent), true, false);
    Checked(label)->set_Text(text);
    QE::Transform* labelTransform = label->get_transform();
    const QE::Vector3 place = labelTransform->get_localPosition();
    labelTransform->set_localPosition(QE::Vector3(place.x + textOffsetX, place.y, place.z));
    Checked(counter)->SetActive(false);
}

void RankUpScreen::Constructor()
{
    // A single config serves every Pop, so a change here alters the punch of the badge, title,
    // icons, labels and counter alike.
    popConfig = TweenConfig::New()->Scale(QE::Vector3(0.2f, 0.2f, 0.2f), true)->SetEaseType(EaseType::Punch);
}

void RankUpScreen::Start() { StartCoroutine(PlaySequence()); }

void RankUpScreen::Pop(QE::Component* target) { TweenManager::To(Checked(target)->get_transform(), 0.5f, popConfig); }

// The order of the list is the order on screen: items group by group, then the extra reward, then
// the bonus amount.
RankRewardLineList* RankUpScreen::CollectLines()
{
    RankManager* ranks = Checked(RankManager::get_Instance());
    const int32_t rankNumber = ranks->get_Rank();
    RankRewardLineList* lines = NewList<RankRewardLine>();
    ItemManager* items = Checked(ItemManager::get_Instance());
    for (int32_t g = 0; g < items->GroupCount(); ++g)
    {
        ItemGroup* group = items->Groups->Items()[g];
        for (int32_t i = 0; group != nullptr && i < group->ItemCount(); ++i)
        {
            Item* item = group->ItemAt(i);
            RewardIcon* icon = Exists(item) ? IconOf(item->MenuIcon) : nullptr;
            // The icon test must stay first: a missing item yields a null icon, and the condition
            // then stops before reading the item. The rank has to match exactly, so at rank 5 an
            // item with MinRank 4 is not announced again.
            if (icon == nullptr || item->MinRank != rankNumber || item->Hidden || item->get_Price() != 0)
                continue;
            ListAdd(lines, RankRewardLine::New(icon, ItemLineText(item), 0, 0.0f));
            // One line per group at most: the first fitting item stands for the rest.
            break;
        }
    }
    // No icon test is made for the two rewards below, yet Sequence requires an icon on each line,
    // so their prefabs must carry a RewardIcon.
    if (RankReward* bonus = FirstForRank(ranks->ExtraRewards, rankNumber))
        ListAdd(lines, RankRewardLine::New(IconOf(bonus->Prefab), Literal(L::kRankUpRankText), 0, 2.5f));
    if (RankReward* amount = FirstForRank(ranks->BonusRewards, rankNumber))
    {
        // The value is used twice: as text in front of the suffix and as the amount that makes
        // Sequence run the counter. A value of 0 would give a plain line with no count.
        const std::string text = std::to_string(amount->Value) + L::kRankUpBonusSuffix;
        ListAdd(lines, RankRewardLine::New(IconOf(amount->Prefab), mrt::StringNew(text.c_str()), amount->Value, 0.0f));
    }
    return lines;
}

mrt::corlib::IEnumerator* RankUpScreen::PlaySequence()
{
    return reinterpret_cast<mrt::corlib::IEnumerator*>(Sequence(this).Get());
}

MRT_LIST_INSTANCE(Game::RankRewardLine*)

MRT_CLASS(RewardIcon, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RewardIcon")
{
    c.Field("model", &RewardIcon::model);
    c.Field("sound", &RewardIcon::sound);
}

// A plain managed object rather than a component, which is why New allocates it directly instead
// of instantiating a prefab.
MRT_CLASS(RankRewardLine, mrt::Object, GameLiterals::kImage, "", "RankRewardLine")
{
    c.Field("icon", &RankRewardLine::icon);
    c.Field("text", &RankRewardLine::text);
    c.Field("amount", &RankRewardLine::amount);
    c.Field("textOffsetX", &RankRewardLine::textOffsetX);
    c.Field("row", &RankRewardLine::row);
}

MRT_CLASS(RankRewardRow, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RankRewardRow")
{
    c.Field("root", &RankRewardRow::root, mrt::kFieldPublic, kNeeded);
    c.Field("rowStep", &RankRewardRow::rowStep);
    c.Field("iconParent", &RankRewardRow::iconParent, mrt::kFieldPublic, kNeeded);
    c.Field("label", &RankRewardRow::label, mrt::kFieldPublic, kNeeded);
    c.Field("counter", &RankRewardRow::counter, mrt::kFieldPublic, kNeeded);
    c.Field("counterText", &RankRewardRow::counterText, mrt::kFieldPublic, kNeeded);
    c.Field("rowPanel", &RankRewardRow::rowPanel, mrt::kFieldPublic, kNeeded);
    c.Method<&RankRewardRow::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RankRewardRow::Setup>("Setup");
}

MRT_CLASS(RankUpScreen, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RankUpScreen")
{
    c.Field("backdrop", &RankUpScreen::backdrop, mrt::kFieldPublic, kNeeded);
    c.Field("titleText", &RankUpScreen::titleText, mrt::kFieldPublic, kNeeded);
    c.Field("badgeParent", &RankUpScreen::badgeParent, mrt::kFieldPublic, kNeeded);
    c.Field("rankUpSound", &RankUpScreen::rankUpSound);
    c.Field("rowPrefab", &RankUpScreen::rowPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("panel", &RankUpScreen::panel, mrt::kFieldPublic, kNeeded);
    // Not serialized, since the constructor builds it for each screen.
    c.Field("popConfig", &RankUpScreen::popConfig, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&RankUpScreen::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RankUpScreen::Start>("Start", mrt::kMethodPrivate);
    c.Method<&RankUpScreen::CollectLines>("CollectLines");
    c.Method<&RankUpScreen::PlaySequence>("PlaySequence");
    c.Method<&RankUpScreen::Pop>("Pop");
}
} // namespace Game
