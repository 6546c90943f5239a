#pragma once
// TfmeProvisional: the frame a module shows until its own frame exists: its page says
// "No disponible en esta versión" and it answers every call of ModuloTienda without
// doing anything.

#include "ModuloTienda.h"

#include <QWidget>

namespace sa::storeadmin {

class TfmeProvisional : public QWidget, public ModuloTienda {
public:
    TfmeProvisional(Modulo modulo, QWidget* pagina);

    void Inicia(int) override {}
    void AsignaDerechos(const QList<bool>&) override {}
    void HabilitaAcciones() override {}
    void EnfocaRejilla() override {}
    void Refresca() override {}
    QWidget* Marco() override { return this; }
};

}  // namespace sa::storeadmin
