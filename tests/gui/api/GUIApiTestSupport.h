#pragma once
// A GUI pass harness for the managed GUI: one event record made current, one
// control-ID list (so IDs stay stable from event to event), a virtual wall
// clock and styles with chosen sizes.
#include "tests/scriptapi/CoreApiTestSupport.h"
#include "gui/GUIEventRecord.h"
#include "gui/GUIState.h"
#include "scriptapi/app/EngineClock.h"
#include "scriptapi/gui/Event.h"
#include "scriptapi/gui/GUI.h"
#include "scriptapi/gui/GUIContent.h"
#include "scriptapi/gui/GUISkin.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/gui/GUIUtility.h"
#include "scriptapi/gui/RectOffset.h"

namespace guiapitest
{
namespace QE = QuarnEngine;

constexpr int kMouseDown = 0;
constexpr int kMouseUp = 1;
constexpr int kMouseDrag = 3;
constexpr int kScrollWheel = 6;
constexpr int kRepaint = 7;
constexpr int kLayout = 8;
constexpr int kUsed = 12;

// The virtual local time, in milliseconds from an arbitrary day.
inline int64_t& NowMilliseconds()
{
    static int64_t now = 0;
    return now;
}
inline int64_t VirtualTicks()
{
    return QE::kDateTimeUnixEpochTicks + NowMilliseconds() * QE::kDateTimeTicksPerMillisecond;
}

class GUIApiTest : public sat::CoreApiTest
{
protected:
    void SetUp() override
    {
        CoreApiTest::SetUp();
        CreateGUIState();
        NowMilliseconds() = 1000000;
        QE::SetEngineClockSource(&VirtualTicks);
        m_Event = QE::Event::New();
        QE::Event::set_current(m_Event);
        QE::GUIStatics* s = QE::GUI::Statics();
        s->scrollRepeatControl = 0;
        s->scrollTroughSide = 0;
        s->currentSkin = nullptr;
        while (s->scrollViewStates->get_Count() > 0)
            s->scrollViewStates->Pop();
        scenetest::ClearLog();
    }

    void TearDown() override
    {
        QE::SetEngineClockSource(nullptr);
        QE::GetEventStatics()->s_Current = nullptr;
        DestroyGUIState();
        CoreApiTest::TearDown();
    }

    GUIEventRecord& Record() { return *m_Event->GetRecord(); }

    // Runs body as one GUI call of this test's object for an event of the type
    // with the pointer at (x, y).
    template<class F>
    void Pass(int type, float x, float y, F body, Vector2f delta = Vector2f(0, 0))
    {
        GUIState& state = GetGUIState();
        QE::Event::set_current(m_Event);
        Record().type = type;
        Record().mousePosition = Vector2f(x, y);
        Record().delta = delta;
        state.BeginOnGUI(m_IDs);
        state.m_ClipState.BeginOnGUI(Record());
        body();
        state.m_ClipState.EndOnGUI(Record());
        state.EndOnGUI();
    }

    // A new style with the fixed size and padding given.
    static QE::GUIStyle* Style(float fixedWidth = 0, float fixedHeight = 0, int paddingHorizontal = 0)
    {
        QE::GUIStyle* style = QE::GUIStyle::New();
        style->set_fixedWidth(fixedWidth);
        style->set_fixedHeight(fixedHeight);
        style->get_padding()->set_left(paddingHorizontal / 2);
        style->get_padding()->set_right(paddingHorizontal - paddingHorizontal / 2);
        return style;
    }

    // A skin object with its standard styles (the scrollbars 15 pixels thick,
    // arrow buttons 15 pixels long).
    static QE::GUISkin* NewSkin()
    {
        auto* skin = static_cast<QE::GUISkin*>(mrt::ObjectNew(mrt::GetClass<QE::GUISkin>()));
        skin->Constructor();
        skin->Apply();
        skin->get_horizontalScrollbar()->set_fixedHeight(15);
        skin->get_horizontalScrollbarThumb()->set_fixedHeight(15);
        skin->get_horizontalScrollbarLeftButton()->set_fixedWidth(15);
        skin->get_horizontalScrollbarRightButton()->set_fixedWidth(15);
        skin->get_verticalScrollbar()->set_fixedWidth(15);
        skin->get_verticalScrollbarThumb()->set_fixedWidth(15);
        skin->get_verticalScrollbarUpButton()->set_fixedHeight(15);
        skin->get_verticalScrollbarDownButton()->set_fixedHeight(15);
        scenetest::ClearLog();
        return skin;
    }

    int HotControl() { return GetGUIState().m_ControlState->hotControl; }

    QE::Event* m_Event = nullptr;
    ObjectGUIState m_IDs;
};
} // namespace guiapitest
