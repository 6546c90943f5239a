/*
 * Appends one record per call, in call order, and keeps visible in step with add and remove. Icons
 * are stored by cache key, which is enough to tell them apart.
 */
#include "trayicon/testing/FakeTrayBackend.h"

namespace sa::tray {

std::pair<std::unique_ptr<FakeTrayBackend>, FakeTrayBackend*> FakeTrayBackend::make() {
    auto backend = std::make_unique<FakeTrayBackend>();
    // Taken before the move empties backend; valid only while the new owner keeps the object
    // alive.
    FakeTrayBackend* view = backend.get();
    return {std::move(backend), view};
}

void FakeTrayBackend::add(const QIcon& icon, const QString& tip) {
    records.push_back({Call::Add, icon.cacheKey(), tip, nullptr, {}});
    visible = true;
}

void FakeTrayBackend::modify(const QIcon& icon, const QString& tip) {
    records.push_back({Call::Modify, icon.cacheKey(), tip, nullptr, {}});
}

void FakeTrayBackend::remove() {
    records.push_back({Call::Remove, 0, {}, nullptr, {}});
    visible = false;
}

void FakeTrayBackend::popup(QMenu& menu, QPoint at) {
    records.push_back({Call::Popup, 0, {}, &menu, at});
}

}  // namespace sa::tray
