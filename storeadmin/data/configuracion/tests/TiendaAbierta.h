#pragma once
// The fixture of the store configuration's tests: a test installation with one
// complete store, opened by a TdtmPrincipal the way the main window opens it (change
// log, removal module, a fake main window), and the message boxes scripted.

#include "TiendaPrueba.h"

#include "changelog/MBitacora.h"
#include "messages/testing/ScriptedMessages.h"
#include "principal/MEliminacion.h"
#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace sa::storeadmin::prueba {

class TiendaAbierta : public ::testing::Test {
protected:
    explicit TiendaAbierta(int tienda) : m_tienda(tienda) {}

    void SetUp() override {
        carpeta = inst.agregaTiendaCompleta(m_tienda);
        dtm = std::make_unique<TdtmPrincipal>(inst.carpetaPrograma());
        puntero = dtm.get();
        dtm->PonVentanaPrincipal(&ventana);
        dtm->PonBitacora(&bitacora);
        dtm->PonEliminar(&eliminar);
        dtm->AbreTienda(m_tienda);
        ASSERT_TRUE(dtm->BuscaTienda(m_tienda));
        cajas.clear();
    }
    void TearDown() override { dtm.reset(); }

    // A field of the store's CONFIGURACION row as stored now.
    QVariant configuracion(const QString& campo) {
        sa::tabledb::Table c(*dtm->BDStoreAdminTiendas(), QStringLiteral("CONFIGURACION"));
        c.open();
        return c.first() ? c.value(campo) : QVariant();
    }

    Instalacion inst;
    sa::ui::ScriptedMessages cajas;
    TdtmPrincipal* puntero = nullptr;
    FakeMainWindow ventana{puntero};
    sa::changelog::TdtmBitacora bitacora;
    TdtmEliminar eliminar;
    std::unique_ptr<TdtmPrincipal> dtm;
    std::filesystem::path carpeta;

private:
    int m_tienda;
};

}  // namespace sa::storeadmin::prueba
