/*
 * Opens each dialog from the main window and blocks until it is closed. For the two user dialogs
 * it first takes the current user from the data module, then opens a separate table object for the
 * dialog to work on.
 */
#include "usuarios/VentanasUsuarios.h"

#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"
#include "usuarios/FAdmonUsuario.h"
#include "usuarios/FOpciones.h"
#include "usuarios/FUsuarioContrasena.h"

namespace sa::storeadmin {
namespace {

std::unique_ptr<sa::tabledb::Table> tablaUsuarios(TdtmPrincipal& dtm) {
    sa::tabledb::Database* registro = dtm.BDStoreAdmin();
    // Callers do not catch this, so it reaches whoever asked for the window.
    if (!registro)
        throw PrincipalError(QStringLiteral("No se pudo localizar al usuario."));
    auto tabla = std::make_unique<sa::tabledb::Table>(*registro, QStringLiteral("Usuarios"));
    tabla->open();
    return tabla;
}

}  // namespace

QString UsuarioActual(TdtmPrincipal& dtm) {
    sa::tabledb::Table& usuarios = dtm.tblUsuarios();
    // An open but empty table has no current row to read, so it also gives an empty text.
    if (!usuarios.isOpen() || usuarios.isEmpty())
        return {};
    return usuarios.field(QStringLiteral("USUARIO")).asString().trimmed();
}

void MuestraControlUsuarios(TdtmPrincipal& dtm, QWidget& ventana) {
    const QString actual = UsuarioActual(dtm);
    // Declared before the dialog, so the table outlives the dialog that refers to it.
    const auto tabla = tablaUsuarios(dtm);
    TAdmonUsuario dialogo(*tabla, dtm.TiendaActual(), usuarios::LeeOperador(*tabla, actual),
                          &ventana);
    dialogo.exec();
}

void MuestraCambioContrasena(TdtmPrincipal& dtm, QWidget& ventana) {
    const QString actual = UsuarioActual(dtm);
    const auto tabla = tablaUsuarios(dtm);
    TUsuarioContrasena dialogo(*tabla, actual, &ventana);
    dialogo.exec();
}

void MuestraOpcionesEntorno(EntornoVentana& entorno, QWidget& ventana) {
    TFrmOpcionesEntorno dialogo(entorno, &ventana);
    dialogo.exec();
}

}  // namespace sa::storeadmin
