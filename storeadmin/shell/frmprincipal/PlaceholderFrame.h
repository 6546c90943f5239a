#pragma once
// PlaceholderFrame: the frame a module shows until its own frame exists: its page says
// "No disponible en esta versión" and it answers every call of StoreModule without
// doing anything.

#include "frmprincipal/StoreModule.h"

#include <QWidget>

namespace sa::storeadmin {

class PlaceholderFrame : public QWidget, public StoreModule {
public:
    PlaceholderFrame(Module modulo, QWidget* pagina);

    void Inicia(int) override {}
    void AsignaDerechos(const QList<bool>&) override {}
    void HabilitaAcciones() override {}
    void EnfocaRejilla() override {}
    void Refresca() override {}
    QWidget* Marco() override { return this; }
};

}  // namespace sa::storeadmin
