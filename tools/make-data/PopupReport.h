#pragma once
// The content's report of the title's popups and prompts and of the
// summary's record list, and the content's cue that shows that list at the
// summary (see PopupReport.cpp).
#include "scriptapi/engine/EngineClasses.h"

namespace Content
{
struct PopupReport : QuarnEngine::MonoBehaviour
{
    // The scripted popup last seen, and whether it has grown in.
    QuarnEngine::Object* popup;
    mrt::String* popupName;
    bool popupAppeared;
    // Bit k set while prompt kind k shows its panel.
    int32_t promptsShown;
    bool recordsShown;

    void Update();
    void ReportPopup(float now);
    void ReportPrompts(float now);
    void ReportRecords(float now);
};

// Shows the record list when the summary comes and hides it when the
// summary goes.
struct RecordListCue : QuarnEngine::MonoBehaviour
{
    bool subscribed;

    void Start();
    void OnStateChanged(int32_t state);
};
} // namespace Content
