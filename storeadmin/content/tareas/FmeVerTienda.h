#pragma once
// TfmeVerTienda: the last page of the new-store wizard (its sheet tshVerTienda), shown
// after a successful first transmission: where the store can now be seen on the web
// and where its owner administers it. Each address is a link that opens with the
// desktop's handler (only web addresses are ever opened).

#include "tareas/TareasTienda.h"

#include <QWidget>

class QLabel;

namespace sa::storeadmin {

class TUrlLabel;

inline constexpr int kAyudaVerTienda = 103;

class TfmeVerTienda : public QWidget {
public:
    explicit TfmeVerTienda(QWidget* parent = nullptr);

    // Fills the page (the texts and both addresses).
    void Muestra(const TiendaEnInternet& tienda);

    QLabel* lblInstalada() const { return m_instalada; }
    TUrlLabel* lblURLTienda() const { return m_urlTienda; }
    TUrlLabel* lblURLAdmin() const { return m_urlAdmin; }

private:
    QLabel* m_instalada = nullptr;
    TUrlLabel* m_urlTienda = nullptr;
    TUrlLabel* m_urlAdmin = nullptr;
};

}  // namespace sa::storeadmin
