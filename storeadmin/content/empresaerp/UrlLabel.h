#pragma once
// TUrlLabel: a label whose caption is an address: blue, underlined, with the
// pointing-hand cursor; a click runs the label's own click handlers first (the
// handler given to AlHacerClic), then opens the caption through the guarded opener
// (ui::showDocument: only the kinds of address DesktopOpener.h allows, and the user is
// told when it cannot be opened), never straight with the desktop's handler.

#include <QLabel>

#include <functional>

namespace sa::storeadmin {

class TUrlLabel : public QLabel {
public:
    explicit TUrlLabel(const QString& texto = {}, QWidget* parent = nullptr);

    // What opens the address: ui::showDocument unless replaced (tests record it).
    using Abridor = std::function<bool(const QString& direccion)>;
    void SetAbridor(Abridor abridor) { m_abridor = std::move(abridor); }
    // The label's own click handler.
    void AlHacerClic(std::function<void()> alHacerClic) { m_alHacerClic = std::move(alHacerClic); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Abridor m_abridor;
    std::function<void()> m_alHacerClic;
};

}  // namespace sa::storeadmin
