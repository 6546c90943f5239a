/*
 * Builds a temporary installation with its example store and plays the main window for the tests.
 * An Instalacion has to exist first and live longer, because PrincipalFalsa keeps a reference to
 * its data module and writes the store's address there. Sent requests are recorded and answered
 * before the send returns, while posted ones wait for procesa().
 */
#include "Tienda.h"

#include "changelog/MBitacora.h"
#include "mkinstall/Installation.h"
#include "tabledb/TableDb.h"

#include <QCoreApplication>

#include <tuple>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tareas_test {

PrincipalFalsa::PrincipalFalsa(TdtmPrincipal& dtm) : m_dtm(dtm) {
    m_endpoint.registerWindow(sa::win::kMainWindow, [this](const sa::win::Message& m) {
        recibidos.push_back(m);
        if (m.message == WM_CLASIFICAR_INVENTARIO)
            sa::win::sendMessage(static_cast<sa::win::WindowHandle>(m.wParam),
                                 WM_CLASIFICACION_TERMINADA,
                                 static_cast<std::uint64_t>(resultadoClasificacion));
        if (m.message == WM_DIRECCION_TIENDA)
            m_dtm.DireccionWeb = QString::fromLatin1(kDireccion);
        return std::int64_t(0);
    });
    m_manijas.setOwnSlot(Program::StoreAdmin, static_cast<std::uint32_t>(::getpid()));
}

PrincipalFalsa::~PrincipalFalsa() {
    m_manijas.clearOwnSlot(Program::StoreAdmin);
}

void PrincipalFalsa::procesa() {
    // Several passes, so that messages posted while others are handled arrive too.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

namespace {

// Shared by every Instalacion of the process: the data modules get only a pointer, which a static
// object outlives.
sa::changelog::TdtmBitacora& bitacora() {
    static sa::changelog::TdtmBitacora b;
    return b;
}

TdtmEliminar& eliminar() {
    static TdtmEliminar e;
    return e;
}

}  // namespace

Instalacion::Instalacion() {
    sa::install::buildInstallation(
        {m_inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
    m_dtm = std::make_unique<TdtmPrincipal>(carpetaPrograma());
    m_dtm->PonBitacora(&bitacora());
    m_dtm->PonEliminar(&eliminar());
    m_dtm->AbreTienda(0);
}

Instalacion::~Instalacion() = default;

QString Instalacion::carpetaPrograma() const {
    return QString::fromStdString((m_inst / "bin").string());
}

QString Instalacion::carpetaTienda() {
    // Moves the table to store 0, so the field below is read from its record.
    EXPECT_TRUE(m_dtm->BuscaTienda(0));
    return m_dtm->tblTienda().field(QStringLiteral("DIR_LOCAL")).asString();
}

void Instalacion::ponCategorias() {
    sa::tabledb::Table categorias(*m_dtm->BDStoreAdminTiendas(), QStringLiteral("CATEGORIAS"));
    categorias.open();
    // The child goes in before its parent, so the root is not the first record.
    for (auto [clave, padre, nombre] : {std::tuple{9, 7, "Ropa"}, std::tuple{7, 0, "Catálogo"}}) {
        categorias.append();
        categorias.setValue(QStringLiteral("CVE_CATEGORIA"), clave);
        categorias.setValue(QStringLiteral("PADRE"), padre);
        categorias.setValue(QStringLiteral("NOMBRE"), QString::fromUtf8(nombre));
        categorias.post();
    }
}

}  // namespace tareas_test
