#pragma once
// The dialog that downloads an item's content: it slides in modal, starts
// the download once shown, follows the running download with a text in
// megabytes and a segmented bar, loads the content after success and tells
// whoever opened it the result once. Its button cancels the download.
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/services/Item.h"
#include "scriptapi/text/TextMeshBindings.h"

namespace Game
{
struct ShadowText;

struct ItemDownloadPopup : QuarnEngine::MonoBehaviour
{
    MenuPanel* Panel;
    ShadowText* TitleLabel;
    QuarnEngine::Renderer* PictureRenderer;
    QuarnEngine::TextMesh* ProgressLabel;
    mrt::ArrayOf<QuarnEngine::GameObject*>* ProgressSteps;
    MenuButton* ActionButton;
    ContentCallback* ResultCallback;
    Item* Content;
    bool Finished;
    // Run-time state: the result was told.
    bool Closed;

    void Start() { Open(); }
    void Open();
    void SetContent(Item* item);
    void Setup(Item* item) { SetContent(item); }
    void BeginDownload();
    void OnDownloadFinished(bool success, mrt::String* message);
    void LoadContent();
    void Close(bool success, mrt::String* message);
    void Update();
    void ReleasePicture();
    void OnActionPressed() { CancelDownloads(); }
    static void CancelDownloads();
    // The segment lit for the progress of the total among count segments.
    static int32_t SegmentFor(int32_t progress, int32_t total, int32_t count);
};
} // namespace Game
