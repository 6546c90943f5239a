// The tray icon's logic through the recording backend: the frames shown, the loop
// limit, the checks of StartAnimation with their texts, the mouse dispatch and the
// new taskbar, each as a table of cases. Frames are driven one by one (NextFrame is
// what the animation timer runs), so nothing here waits for time to pass.
#include "trayicon/TBIcn.h"
#include "trayicon/testing/FakeTrayBackend.h"

#include <gtest/gtest.h>
#include <QMenu>
#include <QPixmap>

#include <map>
#include <string>
#include <vector>

using namespace sa::tray;
using Call = FakeTrayBackend::Call;

namespace {

// Each call builds a new icon with its own cache key, while copies of one icon share their key.
// That lets a recorded key be traced back to the frame it came from, whatever the colour.
QIcon solid(Qt::GlobalColor colour) {
    QPixmap p(16, 16);
    p.fill(colour);
    return QIcon(p);
}

// A tray icon on a recording backend, with static icon and tip set but not yet created, so that
// each test decides when the first Add happens. The icon owns the backend; fake only looks into it
// and is valid as long as icon lives.
struct Icono {
    Icono() {
        auto [backend, view] = FakeTrayBackend::make();
        fake = view;
        icon = std::make_unique<TTrayBarIcon>(std::move(backend));
        icon->SetIcon(estatico);
        icon->SetTip(QStringLiteral("Sincronizador Varo"));
    }
    // Sets a list of n frames, where n may be at most 8, the number of colours. frames(0) sets an
    // empty list, which is not the same as setting none: StartAnimation has a separate error for
    // each.
    void frames(int n) {
        QList<QIcon> list;
        const Qt::GlobalColor colours[] = {Qt::red,  Qt::green, Qt::blue,    Qt::yellow,
                                           Qt::cyan, Qt::gray,  Qt::magenta, Qt::darkRed};
        for (int i = 0; i < n; ++i)
            list << solid(colours[i]);
        icon->SetAniIconsList(list);
    }
    // The frame numbers of the icons the shell was given since record `from`; -1 for
    // the static icon.
    std::vector<int> shown(std::size_t from = 0) const {
        // Translates cache keys back to frame numbers, so that the expected values can be written
        // as plain indexes.
        std::map<qint64, int> index{{estatico.cacheKey(), -1}};
        if (icon->AniIconsList())
            for (int i = 0; i < icon->AniIconsList()->size(); ++i)
                index[icon->AniIconsList()->at(i).cacheKey()] = i;
        std::vector<int> out;
        // Only Modify records count, so the Add made by CreateIcon never appears in the result. An
        // icon that is neither static nor in the current list makes index.at throw, which fails
        // the test.
        for (std::size_t i = from; i < fake->records.size(); ++i)
            if (fake->records[i].call == Call::Modify)
                out.push_back(index.at(fake->records[i].icon));
        return out;
    }
    QIcon estatico = solid(Qt::black);
    FakeTrayBackend* fake = nullptr;
    std::unique_ptr<TTrayBarIcon> icon;
};

// Spells out the frames of several full rounds: repeat({0, 1}, 50) gives 100 entries, and zero
// times gives an empty list.
std::vector<int> repeat(const std::vector<int>& round, int times) {
    std::vector<int> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), round.begin(), round.end());
    return out;
}

}  // namespace

TEST(TrayBarIcon, CreateShowsTheStaticIconWithItsTipAndDeleteRemovesIt) {
    Icono i;
    i.icon->CreateIcon();
    // Exactly one record: the icon and tip set by the fixture were only stored, and reached the
    // shell together in the Add.
    ASSERT_EQ(i.fake->records.size(), 1u);
    EXPECT_EQ(i.fake->records[0].call, Call::Add);
    EXPECT_EQ(i.fake->records[0].icon, i.estatico.cacheKey());
    EXPECT_EQ(i.fake->records[0].tip, QStringLiteral("Sincronizador Varo"));
    EXPECT_TRUE(i.icon->Shown());
    i.icon->DeleteIcon();
    EXPECT_EQ(i.fake->records.back().call, Call::Remove);
    EXPECT_FALSE(i.icon->Shown());
    EXPECT_FALSE(i.fake->visible);
}

TEST(TrayBarIcon, TheTipKeepsSixtyThreeCharactersAndReachesTheShellOnUpdate) {
    Icono i;
    i.icon->CreateIcon();
    // Seven characters over the limit of 63, so the cut itself is tested.
    i.icon->SetTip(QString(70, u'x'));
    EXPECT_EQ(i.icon->Tip().size(), kMaxTip);
    // Still only the Add from CreateIcon; SetTip makes no call to the backend.
    EXPECT_EQ(i.fake->records.size(), 1u) << "a new tip waits for the update";
    i.icon->UpdateIcon();
    EXPECT_EQ(i.fake->records.back().tip, QString(63, u'x'));
}

// Each case performs one misuse on a fresh fixture and compares the whole message. Where a case
// needs preparation, the last call is the one meant to throw; an earlier exception would carry
// another text and fail the comparison.
TEST(TrayBarIcon, MisuseRaisesTheComponentsTexts) {
    struct Case {
        const char* what;
        std::function<void(Icono&)> act;
        std::string text;
    };
    const std::string noCreado = "¡ El Tray-Bar-Icon aún no ha sido creado !";
    const std::vector<Case> cases = {
        {"create twice",
         [](Icono& i) {
             i.icon->CreateIcon();
             i.icon->CreateIcon();
         },
         "¡ El Tray-Bar-Icon ya ha sido creado !"},
        {"delete before create", [](Icono& i) { i.icon->DeleteIcon(); }, noCreado},
        {"update before create", [](Icono& i) { i.icon->UpdateIcon(); }, noCreado},
        {"stop while idle",
         [](Icono& i) {
             i.icon->CreateIcon();
             i.icon->StopAnimation(true);
         },
         "¡ No en animación, no puedo detener !"},
        {"no frame list", [](Icono& i) { i.icon->StartAnimation(0, 3, 1, 10, true); },
         "¡ La propiedad \"AniIconsList\" aún no ha sido asignada !"},
        {"empty frame list",
         [](Icono& i) {
             // An empty list passes the check for a missing list and is caught by the check of its
             // size.
             i.frames(0);
             i.icon->StartAnimation(0, 3, 1, 10, true);
         },
         "¡ No existen iconos in el objeto ImageList !"},
        {"icon not shown",
         [](Icono& i) {
             i.frames(4);
             i.icon->StartAnimation(0, 3, 1, 10, true);
         },
         noCreado},
        {"already animating",
         [](Icono& i) {
             i.frames(4);
             i.icon->CreateIcon();
             // The first start shows one frame and leaves the animation running, so the second
             // meets the check for a running animation.
             i.icon->StartAnimation(0, 3, 0, 10, true);
             i.icon->StartAnimation(0, 3, 0, 10, true);
         },
         "¡ La animación esta activada !"},
        {"first equal to last",
         [](Icono& i) {
             i.frames(4);
             i.icon->CreateIcon();
             i.icon->StartAnimation(2, 2, 0, 10, true);
         },
         "Conflicto de parametro :StartPic es mayor que o igual a StopPic !!!"},
        {"last equal to the image count",
         [](Icono& i) {
             i.frames(4);
             i.icon->CreateIcon();
             // Four frames have the indexes 0 to 3, so 4 is the smallest value that is too large;
             // the message names both numbers.
             i.icon->StartAnimation(0, 4, 0, 10, true);
         },
         "Conflicto de parametro :StopPic es demasiado grande (4, pero maximo. 3) !!!"},
    };
    for (const Case& c : cases) {
        Icono i;
        try {
            c.act(i);
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const ETrayBarIconException& e) {
            // The text is a std::string, so this compares characters and not pointers.
            EXPECT_EQ(e.what(), c.text) << c.what;
        }
    }
}

TEST(TrayBarIcon, TheChecksOfStartAnimationRunInTheirOrder) {
    // Every condition wrong at once: the first check speaks.
    Icono i;
    // The list is empty, the icon is not shown and first equals last; the empty list is reported
    // because its size is checked before the other two.
    i.frames(0);
    try {
        i.icon->StartAnimation(3, 3, 0, 0, false);
        ADD_FAILURE();
    } catch (const EGeneralTBIException& e) {
        EXPECT_STREQ(e.what(), "¡ No existen iconos in el objeto ImageList !");
    }
    Icono j;
    try {
        // This fixture has no list at all, which is checked even before the size. The exception
        // type alone identifies the check here.
        j.icon->StartAnimation(3, 3, 0, 0, false);
        ADD_FAILURE();
    } catch (const ENotYetAssignedException&) {
    }
}

TEST(TrayBarIcon, AnimationShowsItsFramesForItsLoopsAndStops) {
    struct Case {
        int first, last, loops;
        bool restore;
        int framesDriven;  // NextFrame calls after the start
        std::vector<int> expected;
        bool animatingAfter;
    };
    const std::vector<Case> cases = {
        // 0..3 ten times, then the static icon again.
        {0, 3, 10, true, 39,
         [] {
             auto v = repeat({0, 1, 2, 3}, 10);
             // Restoring sends the static icon as one more Modify, which shown() reports as -1.
             v.push_back(-1);
             return v;
         }(),
         false},
        // Without restore the last frame stays.
        {0, 3, 10, false, 39, repeat({0, 1, 2, 3}, 10), false},
        {1, 2, 2, true, 3, {1, 2, 1, 2, -1}, false},
        {1, 3, 1, false, 2, {1, 2, 3}, false},
        // Loop limit 0: endless.
        {0, 1, 0, true, 99, repeat({0, 1}, 50), true},
    };
    for (const Case& c : cases) {
        Icono i;
        i.frames(4);
        i.icon->CreateIcon();
        int stops = 0;
        // Counts the calls of OnStopAnimation: one for a run that reaches its limit, none for the
        // endless one.
        i.icon->OnStopAnimation = [&] { ++stops; };
        i.icon->StartAnimation(c.first, c.last, c.loops, 50, c.restore);
        EXPECT_TRUE(i.icon->TimerActive());
        // NextFrame does not check for itself whether an animation is running, so the loop must
        // end once it has stopped. A stop that comes too early shows up in the frame count below.
        for (int n = 0; n < c.framesDriven && i.icon->Animating(); ++n)
            i.icon->NextFrame();
        const std::string name = std::to_string(c.first) + ".." + std::to_string(c.last) + " x" +
                                 std::to_string(c.loops);
        EXPECT_EQ(i.shown(), c.expected) << name;
        EXPECT_EQ(i.icon->Animating(), c.animatingAfter) << name;
        EXPECT_EQ(i.icon->TimerActive(), c.animatingAfter) << name;
        EXPECT_EQ(stops, c.animatingAfter ? 0 : 1) << name;
        // The added one is the frame shown by StartAnimation. The last frame counts too, although
        // the stop happens inside the same NextFrame call.
        EXPECT_EQ(i.icon->FramesShown(), c.framesDriven + 1) << name;
    }
}

TEST(TrayBarIcon, TheFrameDelayIsTheGivenOneAndOneMillisecondForZero) {
    // A delay of 0 is raised to 1, while 1 and 250 pass unchanged.
    for (auto [delay, interval] : {std::pair{0, 1}, {1, 1}, {250, 250}}) {
        Icono i;
        i.frames(2);
        i.icon->CreateIcon();
        i.icon->StartAnimation(0, 1, 0, delay, false);
        EXPECT_EQ(i.icon->FrameDelay(), interval) << delay;
    }
}

TEST(TrayBarIcon, AStopRestoresTheStaticIconOnlyWhenAsked) {
    for (bool restore : {true, false}) {
        Icono i;
        i.frames(3);
        i.icon->CreateIcon();
        // Started with restore set to true in both rounds: the argument given to StopAnimation
        // must decide, not the value stored here, which applies only when the loop limit ends the
        // run.
        i.icon->StartAnimation(0, 2, 0, 10, true);
        i.icon->NextFrame();
        // Taken after two frames have been shown, so that shown(before) holds only what the stop
        // itself sends.
        const std::size_t before = i.fake->records.size();
        i.icon->StopAnimation(restore);
        EXPECT_EQ(i.shown(before), restore ? std::vector<int>{-1} : std::vector<int>{});
        EXPECT_FALSE(i.icon->TimerActive());
        // The next start runs again.
        i.icon->StartAnimation(0, 2, 0, 10, true);
        // A stop must leave the object ready for another start; if it still counted as animating,
        // the start above would throw.
        EXPECT_TRUE(i.icon->Animating());
    }
}

TEST(TrayBarIcon, DeletingDuringAnAnimationStopsItWithoutRestoring) {
    Icono i;
    i.frames(4);
    i.icon->CreateIcon();
    i.icon->StartAnimation(0, 3, 0, 10, true);
    i.icon->NextFrame();
    const std::size_t before = i.fake->records.size();
    i.icon->DeleteIcon();
    EXPECT_FALSE(i.icon->Animating());
    EXPECT_FALSE(i.icon->TimerActive());
    // One new record only: restoring the static icon first would have added a Modify before the
    // Remove.
    ASSERT_EQ(i.fake->records.size(), before + 1);
    EXPECT_EQ(i.fake->records.back().call, Call::Remove);
}

// Presses one mouse message per case and checks which handler ran or whether the menu opened. The
// cases cover both dispatch modes: with handlers assigned, a right button message yields either
// the menu or its event; without them, only the menu can result.
TEST(TrayBarIcon, MouseMessagesReachTheirEventsOrThePopup) {
    enum Fired {
        Nothing,
        // Comes from the backend's records; the other values are noted by the handlers.
        Popup,
        Move,
        LDown,
        LUp,
        LDbl,
        RDown,
        RUp,
        RDbl,
        MDown,
        MUp,
        MDbl,
        Action
    };
    struct Case {
        bool events;  // an event is assigned: the events' procedure
        bool autoPopup;
        TMouseButtonStat on;
        bool menu;
        std::int64_t message;
        std::vector<Fired> expected;
    };
    using S = TMouseButtonStat;
    namespace m = sa::tray::mouse;
    // The first rows vary the right button: the menu needs AutoPopup, a menu and the matching
    // AutoPopupOn, and otherwise the message goes to its event. 0x20A has no case of its own in
    // the dispatch and therefore ends in OnAction.
    const std::vector<Case> cases = {
        {true, true, S::bsDown, true, m::WM_RBUTTONDOWN, {Popup}},
        {true, true, S::bsDown, true, m::WM_RBUTTONUP, {RUp}},
        {true, true, S::bsUp, true, m::WM_RBUTTONDOWN, {RDown}},
        {true, true, S::bsUp, true, m::WM_RBUTTONUP, {Popup}},
        {true, false, S::bsDown, true, m::WM_RBUTTONDOWN, {RDown}},
        {true, true, S::bsDown, false, m::WM_RBUTTONDOWN, {RDown}},
        {true, true, S::bsDown, true, m::WM_MOUSEMOVE, {Move}},
        {true, true, S::bsDown, true, m::WM_LBUTTONDOWN, {LDown}},
        {true, true, S::bsDown, true, m::WM_LBUTTONUP, {LUp}},
        {true, true, S::bsDown, true, m::WM_LBUTTONDBLCLK, {LDbl}},
        {true, true, S::bsDown, true, m::WM_RBUTTONDBLCLK, {RDbl}},
        {true, true, S::bsDown, true, m::WM_MBUTTONDOWN, {MDown}},
        {true, true, S::bsDown, true, m::WM_MBUTTONUP, {MUp}},
        {true, true, S::bsDown, true, m::WM_MBUTTONDBLCLK, {MDbl}},
        {true, true, S::bsDown, true, 0x20A, {Action}},
        // No event assigned: the pop-up-only procedure, on press and release alike,
        // and only for bsDown.
        {false, true, S::bsDown, true, m::WM_RBUTTONDOWN, {Popup}},
        {false, true, S::bsDown, true, m::WM_RBUTTONUP, {Popup}},
        {false, true, S::bsUp, true, m::WM_RBUTTONUP, {}},
        {false, true, S::bsDown, true, m::WM_LBUTTONDBLCLK, {}},
        {false, false, S::bsDown, true, m::WM_RBUTTONDOWN, {}},
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        Icono i;
        QMenu menu;
        std::vector<Fired> fired;
        // Makes a handler that notes its own event and checks what it was given. The position (10,
        // 20) is the cursor the fake backend starts with.
        auto on = [&fired](Fired f) {
            return [&fired, f](TrayMessage& msg, QPoint& at) {
                EXPECT_EQ(msg.message, kCallbackMessage);
                EXPECT_EQ(at, QPoint(10, 20));
                fired.push_back(f);
            };
        };
        // Assigned before CreateIcon, because adding the icon is what selects the dispatch mode;
        // with none assigned, the pop-up-only path is tested.
        if (c.events) {
            i.icon->OnMouseMove = on(Move);
            i.icon->OnLMouseDwn = on(LDown);
            i.icon->OnLMouseUp = on(LUp);
            i.icon->OnLDblClk = on(LDbl);
            i.icon->OnRMouseDwn = on(RDown);
            i.icon->OnRMouseUp = on(RUp);
            i.icon->OnRDblClk = on(RDbl);
            i.icon->OnMMouseDwn = on(MDown);
            i.icon->OnMMouseUp = on(MUp);
            i.icon->OnMDblClk = on(MDbl);
            i.icon->OnAction = on(Action);
        }
        i.icon->AutoPopup = c.autoPopup;
        i.icon->AutoPopupOn = c.on;
        if (c.menu)
            i.icon->SetPopupMenu(&menu);
        i.icon->CreateIcon();
        i.fake->press(c.message);
        // Pop-ups are collected after the handlers have run, so the order in fired would not be
        // the order of events. That does no harm, since each case expects one entry at most.
        for (const auto& r : i.fake->records)
            if (r.call == Call::Popup) {
                EXPECT_EQ(r.menu, &menu);
                EXPECT_EQ(r.at, QPoint(10, 20));
                fired.push_back(Popup);
            }
        // The whole list is compared, so a menu that opened in addition to the event would fail
        // the case.
        EXPECT_EQ(fired, c.expected) << "case " << n;
    }
}

TEST(TrayBarIcon, ANewTaskbarBringsTheIconBackOnlyWithAutoRestore) {
    for (bool restore : {true, false}) {
        Icono i;
        int created = 0;
        // Set before CreateIcon: this handler alone switches on the events' procedure, without
        // which OnTBCreate would not be called.
        i.icon->OnTBCreate = [&] { ++created; };
        i.icon->AutoRestoreIcon = restore;
        i.icon->CreateIcon();
        i.fake->newTaskbar();
        std::vector<Call> calls;
        for (const auto& r : i.fake->records)
            calls.push_back(r.call);
        // Restoring removes the icon and adds it again, so Remove and Add follow the first Add.
        // Without it the backend gets no further call.
        const std::vector<Call> expected =
            restore ? std::vector<Call>{Call::Add, Call::Remove, Call::Add}
                    : std::vector<Call>{Call::Add};
        EXPECT_EQ(calls, expected);
        // The handler runs once in both rounds, whether or not the icon was restored.
        EXPECT_EQ(created, 1);
    }
}
