#pragma once
// A tray backend for tests: it records every call the icon makes of the shell (add,
// modify, remove, pop-up) with the icon and tip given, and lets the test play the
// user's mouse and a new taskbar.

#include "trayicon/TBIcn.h"

#include <vector>

namespace sa::tray {

class FakeTrayBackend : public TrayBackend {
public:
    enum class Call { Add, Modify, Remove, Popup };
    struct Record {
        Call call;
        qint64 icon = 0;  // QIcon::cacheKey of the icon shown
        QString tip;
        QMenu* menu = nullptr;
        QPoint at;
    };

    // The records stay readable through the returned pointer after the icon takes
    // ownership of the backend.
    static std::pair<std::unique_ptr<FakeTrayBackend>, FakeTrayBackend*> make();

    void add(const QIcon& icon, const QString& tip) override;
    void modify(const QIcon& icon, const QString& tip) override;
    void remove() override;
    void popup(QMenu& menu, QPoint cursor) override;
    QPoint cursorPosition() const override { return cursor; }

    // The user's actions.
    void press(std::int64_t message) { mouseMessage(message, cursor); }
    void newTaskbar() { taskbarCreated(); }

    std::vector<Record> records;
    QPoint cursor{10, 20};
    bool visible = false;
};

}  // namespace sa::tray
