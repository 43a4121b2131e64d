/*
 * Prepares the title-menu scene in a fixed order. A test first makes its own buttons through
 * Button, which leaves them inactive and queued in m_Sleeping. AddTitleMenus then adds the
 * viewer's buttons and panels, hands them to the controller and its popup prefab, and calls Wake
 * to activate the whole queue. The tests mark a kind as seen after that and before they go on to
 * the title, then read the results back through Current, ShownDots and the click count.
 */
#pragma once
// The controller's scene with the title menus filled in: a popup viewer with
// kind titles, page groups, previous, next and close buttons and a page-dot
// prefab; a follow-up title panel; overlays C (with a news screen) and D; and
// a probe that counts button clicks.
#include "ControllerTestSupport.h"
#include "game/frontend/menus/MenuActionButtons.h"
#include "game/frontend/menus/NewsScreen.h"
#include "game/frontend/menus/TitleButtons.h"

namespace controllertest
{
struct ClickProbe : mrt::Object
{
    // Static because OnClick runs without an instance. The count therefore outlives a test, and
    // SetUp has to put it back to 0.
    static inline int clicks = 0;
    static void OnClick() { ++clicks; }
};

class TitleMenuTest : public ControllerTest
{
protected:
    using Pages = std::initializer_list<const char*>;

    void SetUp() override
    {
        ControllerTest::SetUp();
        ClickProbe::clicks = 0;
    }

    static mrt::ArrayOf<mrt::String*>* Texts(Pages texts)
    {
        auto* array = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), int64_t(texts.size()));
        int64_t i = 0;
        for (const char* text : texts)
            array->Items()[i++] = mrt::StringNew(text);
        return array;
    }
    static PopupPageGroup* Group(int32_t kind, Pages pages)
    {
        // No Constructor call follows, so Kind and Pages are the only fields given a value here.
        auto* group = static_cast<PopupPageGroup*>(mrt::ObjectNew(mrt::GetClass<PopupPageGroup>()));
        group->Kind = kind;
        group->Pages = Texts(pages);
        return group;
    }
    static std::vector<std::string> Current(PopupManager* popups)
    {
        // The pages in list order, converted to std::string so that a test can compare them by
        // content with a plain vector.
        std::vector<std::string> pages;
        for (int32_t i = 0; i < ListCount(popups->CurrentPages); ++i)
            pages.push_back(ToUtf8(ListAt(popups->CurrentPages, i)));
        return pages;
    }
    static PanelCallback* ClickCounter()
    {
        // The method is looked up by its name as a string and by its parameter count of 0, so a
        // rename of OnClick has to be made here too. The delegate's target is null because the
        // method is static.
        const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<ClickProbe>(), "OnClick", 0, 2);
        return static_cast<PanelCallback*>(mrt::DelegateNew(mrt::GetClass<PanelCallback>(), nullptr, method));
    }
    // A child object of the parent, active.
    QE::GameObject* Child(QE::GameObject* parent, const char* name)
    {
        QE::GameObject* child = QE::GameObject::New(mrt::StringNew(name));
        child->get_transform()->set_parent(parent->get_transform());
        return child;
    }
    // A button of the kind on an inactive object; Wake activates it once the
    // controller is there.
    template<class T>
    T* Button(const char* name, const std::function<void(T*)>& configure = {})
    {
        T* button = Add<T>(name, configure, false);
        // Queued so that Wake reaches it. A button made after AddTitleMenus stays inactive until
        // the test calls Wake again.
        m_Sleeping.push_back(button->get_gameObject());
        return button;
    }
    void Wake()
    {
        for (QE::GameObject* object : m_Sleeping)
            object->SetActive(true);
        // Emptied so that a later Wake does not switch on a button that a test has turned off in
        // the meantime.
        m_Sleeping.clear();
    }

    // The controller with the viewer's pages; the configure step runs before
    // it wakes.
    GameController* AddTitleMenus(std::initializer_list<PopupPageGroup*> groups,
                                  const std::function<void(GameController*, PopupManager*)>& configure = {})
    {
        m_Previous = Button<StepButton>("Previous", [](StepButton* b) { b->Step = false; });
        m_Next = Button<StepButton>("Next");
        m_Close = Button<MenuButton>("Close");
        m_CloseSound = NewSound(NewClip(4410, "close"));
        // Made with Add and not with Button, so it never enters m_Sleeping and Wake leaves this
        // prefab inactive.
        m_DotPrefab = Add<PageDotButton>("Dot", [&](PageDotButton* d) {
            d->currentObject = Child(d->get_gameObject(), "Current");
            d->otherObject = Child(d->get_gameObject(), "Other");
        }, false);
        m_FollowUp = Panel("FollowUp");
        m_NewsScreen = WithPanel<NewsScreen>("News", [](NewsScreen* s, MenuPanel* p) { s->panel = p; });
        MenuPanel* extra = Panel("Extra");
        AddController([&](GameController* c) {
            c->titleFollowUpPanels = Panels({m_FollowUp});
            c->overlayPrefabC = m_NewsScreen->get_gameObject();
            c->overlayPrefabD = extra->get_gameObject();
            PopupManager* p = c->popupPrefab;
            p->KindTitles = Texts({"Help", "Worlds", "Characters", "Item"});
            // Sized to the list exactly and filled in the caller's order, so the viewer's groups
            // keep the order in which the test wrote them.
            auto* array = mrt::ArrayNewOf<PopupPageGroup*>(mrt::GetClass<PopupPageGroup>(), int64_t(groups.size()));
            int64_t i = 0;
            for (PopupPageGroup* group : groups)
                array->Items()[i++] = group;
            p->PageGroups = array;
            p->PreviousButton = m_Previous;
            p->NextButton = m_Next;
            p->CloseButton = m_Close;
            p->CloseButtonSound = m_CloseSound;
            p->PageDotPrefab = m_DotPrefab;
            p->DotRowPosition = V(0.0f, -2.0f, 0.0f);
            // Runs after the defaults above, so a test can replace any of them.
            if (configure)
                configure(c, p);
        });
        // Must come after AddController: the queued buttons may look for the controller as soon as
        // they are active.
        Wake();
        return m_Controller;
    }
    PopupManager* Popups() { return PopupManager::get_Instance(); }
    static void MarkSeen(int32_t kind) { AppManager::SetInt(PopupManager::GetSeenKey(kind), 1); }
    static bool Seen(int32_t kind) { return PopupManager::IsSeen(kind); }
    // Asks for the state in the hierarchy, so a component under an inactive parent counts as
    // inactive even when its own object is switched on.
    static bool Active(QE::Component* component) { return component->get_gameObject()->get_activeInHierarchy(); }
    // The dots that show, in pool order.
    std::vector<PageDotButton*> ShownDots()
    {
        // The pool can hold dots that are switched off, so its length is not the number of pages
        // and only the active ones are gathered.
        std::vector<PageDotButton*> dots;
        mrt::ArrayOf<PageDotButton*>* pool = Popups()->PageDots;
        for (int64_t i = 0; i < int64_t(pool->Length()); ++i)
            if (Active(pool->Items()[i]))
                dots.push_back(pool->Items()[i]);
        return dots;
    }

    std::vector<QE::GameObject*> m_Sleeping;
    StepButton* m_Previous = nullptr;
    StepButton* m_Next = nullptr;
    MenuButton* m_Close = nullptr;
    SoundAsset* m_CloseSound = nullptr;
    PageDotButton* m_DotPrefab = nullptr;
    MenuPanel* m_FollowUp = nullptr;
    NewsScreen* m_NewsScreen = nullptr;
};
} // namespace controllertest
