#pragma once
// The managed runtime with the API's natives, and small builders of styles,
// items and groups for the layout tests.
#include "gui/GUIStyle.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/gui/Event.h"
#include "scriptapi/gui/GUIContent.h"
#include "scriptapi/gui/GUILayout.h"
#include "scriptapi/gui/GUILayoutGroup.h"
#include "scriptapi/gui/GUILayoutUtility.h"
#include "scriptapi/gui/GUILayoutInternal.h"
#include "scriptapi/gui/GUILayoutItem.h"
#include "scriptapi/gui/GUILayoutOption.h"
#include "scriptapi/gui/GUIStyle.h"
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace layouttest
{
using QuarnEngine::Event;
using QuarnEngine::GUIContent;
using QuarnEngine::GUILayout;
using QuarnEngine::GUILayoutGroup;
using QuarnEngine::GUILayoutItem;
using QuarnEngine::GUILayoutOption;
using QuarnEngine::GUILayoutOptionArray;
using QuarnEngine::GUILayoutRecord;
using QuarnEngine::GUILayoutUtility;
using QuarnEngine::GUIScrollLayoutGroup;
using QuarnEngine::GUIStyle;
using QuarnEngine::GUIWrappedTextItem;
using QuarnEngine::Rect;
namespace layout = QuarnEngine::layout;

// Registers the internal calls and starts the runtime (once per process).
void StartRuntime();

// The native record of a managed style.
inline ::GUIStyle& Native(GUIStyle* style) { return *static_cast<::GUIStyle*>(style->m_Ptr); }

struct StyleParams
{
    ::RectOffset margin{};
    ::RectOffset padding{};
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    bool stretchWidth = false;
    bool stretchHeight = false;
};
GUIStyle* NewStyle(const StyleParams& params);
// A style with the same margin on all four sides.
GUIStyle* MarginStyle(int32_t margin);

GUILayoutItem* NewItem(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style,
                       GUILayoutOptionArray* options = nullptr);
GUILayoutGroup* NewGroup(bool vertical, GUIStyle* style = nullptr);
GUIScrollLayoutGroup* NewScrollGroup();

GUILayoutOptionArray* Options(std::initializer_list<GUILayoutOption*> options);
GUILayoutOption* FloatOption(GUILayoutOption::Type type, float value);
GUILayoutOption* IntOption(GUILayoutOption::Type type, int32_t value);

// Measures and arranges a group at the rectangle.
void Layout(GUILayoutGroup* group, float x, float y, float width, float height);

// The class name of the managed exception f raises ("" when none), and its message.
template<class F>
std::pair<std::string, std::string> Raised(F f)
{
    try
    {
        f();
    }
    catch (const mrt::ManagedException& e)
    {
        mrt::String* message = e.Get()->message;
        std::string text;
        if (message != nullptr)
            for (int32_t i = 0; i < message->length; ++i)
                text.push_back(static_cast<char>(message->chars[i]));
        return {e.Get()->klass->name, text};
    }
    return {"", ""};
}

class LayoutTest : public ::testing::Test
{
protected:
    void SetUp() override { StartRuntime(); }
};
} // namespace layouttest
