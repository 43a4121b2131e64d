/*
 * Builds the list of improved statistics and holds a few small switch components. Show throws away
 * the rows of the previous list, filters the statistics of the board in the scene, makes a row for
 * each one kept and only then opens the panel. Its result tells the caller whether a list is on
 * screen. AddRow creates and places a row, and the row itself writes the value and moves the name
 * to fit behind it.
 */
#include "game/frontend/menus/RecordList.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/gameplay/rewards/RunStatsListener.h"
#include "game/services/GameLog.h"
#include "game/services/InstanceUtils.h"
#include "platform/runtime/MrtFormat.h"
#include "scriptapi/text/TextMeshBindings.h"
#include <algorithm>
#include <cmath>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
// A statistic's name: the text of its label, or the label's name when it
// shows no text.
mrt::String* NameOf(TrackedStat* stat)
{
    // A statistic without a label gets an empty name, so its row still shows the value.
    if (!Exists(stat->Label))
        return mrt::StringNew("");
    // The label can be one of several component types, and static_cast does not check which. The
    // runtime type test has to come before each cast.
    if (mrt::IsInstance(stat->Label, mrt::GetClass<QE::TextMesh>()) != nullptr)
        return static_cast<QE::TextMesh*>(stat->Label)->get_text();
    if (mrt::IsInstance(stat->Label, mrt::GetClass<ShadowText>()) != nullptr)
        return static_cast<ShadowText*>(stat->Label)->get_Text();
    return stat->Label->get_name();
}
} // namespace

void RecordRow::Constructor() { DigitWidth = 0.4f; GroupWidth = 0.2f; }

// The value must be at least 1, because the logarithm of zero gives no digit count; Show lists
// only values above 1. For 1234 the count is floor(3.09 + 1) = 4 digits and (4 - 1) / 3 = 1
// separator, so with widths 0.4 and 0.2 the name starts 1.8 after baseX. For 999 it is 3 digits
// and no separator, which gives 1.2.
float RecordRow::NameX(float baseX, float digitWidth, float groupWidth, int32_t value)
{
    const int32_t digits = int32_t(std::floor(std::log10(double(value)) + 1.0));
    return baseX + float(digits) * digitWidth + float((digits - 1) / 3) * groupWidth;
}

void RecordRow::SetEntry(TrackedStat* entry)
{
    Entry = Checked(entry);
    // Read once, so the text and the position of the name are worked out from the same number.
    int32_t value = entry->GetValue();
    Checked(ValueLabel)->set_Text(mrt::StringFormat1(mrt::StringNew(L::kRecordValueFormat), mrt::Box(mrt::GetClass<int32_t>(), &value)));
    Checked(NameLabel)->set_Text(NameOf(entry));
    QE::Transform* name = NameLabel->get_transform();
    QE::Vector3 at = name->get_localPosition();
    // Only x moves; the height and depth set up in the prefab are kept.
    at.x = NameX(NameBaseX, DigitWidth, GroupWidth, value);
    name->set_localPosition(at);
}

RecordListStatics& RecordList::Statics() { return *mrt::StaticFields<RecordListStatics>(mrt::GetClass<RecordList>()); }

void RecordList::Constructor()
{
    RowSpacing = 1.5f;
    MaxRows = 3;
    // Rows is not serialized, so the list has to be created here before Show walks through it.
    Rows = NewList<RecordRow>();
}

bool RecordList::Show()
{
    // An open list is left as it is and counts as success. Its rows are not rebuilt, even if the
    // statistics have changed.
    if (Checked(Panel)->get_IsShown())
    {
        LogWarning(L::kRecordListAlreadyShown);
        return true;
    }
    // Rows that no longer exist are skipped. The list is emptied afterwards, so no reference to a
    // destroyed row remains.
    for (int32_t i = 0; i < Rows->size; ++i)
        if (RecordRow* row = ListAt(Rows, i); Exists(row))
            QE::Object::Destroy(row->get_gameObject());
    ListClear(Rows);
    std::vector<TrackedStat*> improved;
    auto* board = static_cast<RunStatsListener*>(
        QE::Object::FindObjectOfType(mrt::ClassGetTypeObject(mrt::GetClass<RunStatsListener>())));
    // Without a board in the scene the array stays null, the loop does not run, and Show ends as
    // if nothing had improved.
    mrt::ArrayOf<TrackedStat*>* stats = Exists(board) ? board->TrackedStats : nullptr;
    for (int64_t i = 0; stats != nullptr && i < int64_t(stats->Length()); ++i)
    {
        TrackedStat* stat = stats->Items()[i];
        if (stat == nullptr)
            continue;
        const int32_t value = stat->GetValue();
        // Both conditions must hold: a rise from 4 to 5 is listed, 5 to 5 is not, and neither is a
        // first rise from 0 to 1.
        if (stat->Baseline < value && value > 1)
            improved.push_back(stat);
    }
    // The panel stays closed in this case, but the old rows are already gone.
    if (improved.empty())
    {
        LogWarning(L::kRecordListNothingImproved);
        return false;
    }
    const QE::Vector3 a = Checked(FirstRowAnchor)->get_localPosition();
    // When more statistics improved than fit, the first ones in the board's order are taken, not
    // the largest gains.
    const int32_t n = std::min(MaxRows, int32_t(improved.size()));
    for (int32_t i = 0; i < n; ++i)
        AddRow(improved[size_t(i)], QE::Vector3(a.x, a.y - float(i) * RowSpacing, a.z));
    // Moves the whole container down by the unused rows, so the last row ends at the same height.
    // With spacing 1.5, three rows end at a.y - 3.0; two rows end at a.y - 1.5, and the shift of
    // -1.5 brings them to a.y - 3.0 too.
    Checked(RowContainer)->set_localPosition(QE::Vector3(0.0f, -RowSpacing * float(MaxRows - n), 0.0f));
    Panel->Show();
    return true;
}

void RecordList::AddRow(TrackedStat* entry, QE::Vector3 offset)
{
    QE::Transform* container = Checked(RowContainer);
    // The row is created at the container's position and rotation before it is parented.
    auto* row = static_cast<RecordRow*>(
        QE::Object::Instantiate(Checked(RowPrefab), container->get_position(), container->get_rotation()));
    QE::Transform* t = row->get_transform();
    t->set_parent(container);
    // The offset is added to the local position the row has after parenting; it does not replace
    // it.
    t->set_localPosition(t->get_localPosition() + offset);
    t->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
    row->SetEntry(entry);
    // Show finds the rows to destroy through this list, so a row left out of it would stay in the
    // container.
    ListAdd(Rows, row);
}

// Keeps exactly one of the two objects active. Start and set_Value both come through here, so a
// direct write to Value shows nothing until the next Apply.
void TwoStateSwitch::Apply()
{
    Checked(OnObject)->SetActive(Value);
    Checked(OffObject)->SetActive(!Value);
}

QE::GameObject* TwoStateSwitch::SpawnContent()
{
    // Returns null when no content was made. Otherwise the new object is placed exactly on the
    // switch, and the caller has to keep the reference, since the switch does not store it.
    QE::GameObject* content = InstanceUtils::InstantiateUnderReset(ContentPrefab, get_transform());
    if (content == nullptr)
        return nullptr;
    QE::Transform* t = content->get_transform();
    t->set_localPosition(QE::Vector3(0.0f, 0.0f, 0.0f));
    t->set_localRotation(QE::Quaternion::get_identity());
    t->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
    return content;
}

void TwoStateSwitchB::Apply()
{
    Checked(OnObject)->SetActive(Value);
    Checked(OffObject)->SetActive(!Value);
}

// Independent of Value: Apply does not touch the extra object, so switching leaves its visibility
// alone.
void TwoStateSwitchB::SetExtraVisible(bool visible) { Checked(ExtraObject)->SetActive(visible); }

MRT_LIST_INSTANCE(Game::RecordRow*)

MRT_CLASS(RecordRow, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RecordRow")
{
    c.Field("NameLabel", &RecordRow::NameLabel, mrt::kFieldPublic, kNeeded);
    c.Field("ValueLabel", &RecordRow::ValueLabel, mrt::kFieldPublic, kNeeded);
    c.Field("NameBaseX", &RecordRow::NameBaseX);
    c.Field("DigitWidth", &RecordRow::DigitWidth);
    c.Field("GroupWidth", &RecordRow::GroupWidth);
    // Run-time link to the statistic, set by SetEntry and not saved with the prefab.
    c.Field("Entry", &RecordRow::Entry, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&RecordRow::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RecordRow::SetEntry>("SetEntry");
    c.Method<&RecordRow::get_Entry>("get_Entry", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

MRT_CLASS(RecordList, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RecordList")
{
    c.Field("RowContainer", &RecordList::RowContainer, mrt::kFieldPublic, kNeeded);
    c.Field("RowPrefab", &RecordList::RowPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("FirstRowAnchor", &RecordList::FirstRowAnchor, mrt::kFieldPublic, kNeeded);
    c.Field("RowSpacing", &RecordList::RowSpacing);
    c.Field("MaxRows", &RecordList::MaxRows);
    c.Field("Panel", &RecordList::Panel, mrt::kFieldPublic, kNeeded);
    c.Field("Rows", &RecordList::Rows, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &RecordListStatics::Instance);
    c.Method<&RecordList::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RecordList::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&RecordList::get_IsShown>("get_IsShown", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RecordList::Show>("Show");
    c.Method<&RecordList::Hide>("Hide");
    c.Method<&RecordList::AddRow>("AddRow");
}

MRT_CLASS(TwoStateSwitch, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "TwoStateSwitch")
{
    c.Field("OnObject", &TwoStateSwitch::OnObject);
    c.Field("OffObject", &TwoStateSwitch::OffObject);
    c.Field("ContentPrefab", &TwoStateSwitch::ContentPrefab);
    // The serialized value is the starting state, which Start applies to the two objects.
    c.Field("Value", &TwoStateSwitch::Value);
    c.Method<&TwoStateSwitch::Start>("Start", mrt::kMethodPrivate);
    c.Method<&TwoStateSwitch::Apply>("Apply");
    c.Method<&TwoStateSwitch::get_Value>("get_Value", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&TwoStateSwitch::set_Value>("set_Value", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&TwoStateSwitch::SpawnContent>("SpawnContent");
}

MRT_CLASS(TwoStateSwitchB, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "TwoStateSwitchB")
{
    c.Field("OnObject", &TwoStateSwitchB::OnObject);
    c.Field("OffObject", &TwoStateSwitchB::OffObject);
    c.Field("ExtraObject", &TwoStateSwitchB::ExtraObject);
    c.Field("Value", &TwoStateSwitchB::Value);
    c.Field("Data", &TwoStateSwitchB::Data);
    c.Method<&TwoStateSwitchB::Start>("Start", mrt::kMethodPrivate);
    c.Method<&TwoStateSwitchB::Apply>("Apply");
    c.Method<&TwoStateSwitchB::set_Value>("set_Value", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&TwoStateSwitchB::get_Data>("get_Data", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&TwoStateSwitchB::set_Data>("set_Data", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&TwoStateSwitchB::SetExtraVisible>("SetExtraVisible");
}

// Plain storage for two object references, with no methods of its own.
MRT_CLASS(DataHolder, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "DataHolder")
{
    c.Field("First", &DataHolder::First);
    c.Field("Second", &DataHolder::Second);
}
} // namespace Game
