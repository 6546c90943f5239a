/*
 * Runs the windows behind the zones frame and turns the user's answers into a result the frame can
 * act on. Every operation fetches the open databases from the principal module again at the moment
 * of the call, so a store closed in between ends it quietly instead of through a stale pointer.
 * Questions come before the window they guard, and the first refusal stops the rest. The shipment
 * operations save through the dialog's inner frame after it is accepted, while the scheme
 * operations share one launcher and differ in the mode character, title and help context they hand
 * to the wizard.
 */
#include "zonas/ZonesFrameActions.h"

#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"
#include "zonas/EnviosData.h"
#include "zonas/FClasificaZonas.h"
#include "zonas/FDetalleEnvio.h"
#include "zonas/FmeFletesInfo.h"
#include "zonas/ZonasData.h"

#include <exception>

namespace sa::storeadmin {

ZonesFrameActions::ZonesFrameActions(TdtmPrincipal& dtm, int numTienda, QWidget* parent)
    : m_dtm(dtm), m_numTienda(numTienda), m_parent(parent) {}

// Gives back the new key and name once saved, or nullopt when no store is open, the zone is empty
// or the user cancels.
std::optional<ZonesFrameActions::EnvioNuevo> ZonesFrameActions::NuevoEnvio(const QString& zona) {
    tabledb::Database* tienda = m_dtm.BDStoreAdminTiendas();
    tabledb::Database* registro = m_dtm.BDStoreAdmin();
    if (!tienda || !registro || zona.isEmpty())
        return std::nullopt;
    for (;;) {
        // The dialog is built inside the loop, so after a failed save the user gets a fresh one
        // and not the previous entries.
        TfrmDetalleEnvio dialogo(*tienda, *registro, m_numTienda, m_dtm.DirTienda(), m_parent);
        dialogo.ComoNuevo();
        dialogo.Marco()->Prepara(zona);
        if (dialogo.exec() != QDialog::Accepted)
            return std::nullopt;
        // The same trimmed text goes to the save and back to the caller, so the frame can show the
        // name without reading the row again.
        const QString nombre = dialogo.Marco()->Nombre().trimmed();
        if (dialogo.Marco()->GuardaNuevo(zona, nombre))
            return EnvioNuevo{dialogo.Marco()->ClaveNueva(), nombre};
        ui::showError(QStringLiteral("Error en la clave."));
    }
}

std::optional<QString> ZonesFrameActions::EditaEnvio(const QString& zona, const QString& nombreZona,
                                                     const QString& clave, const QString& duena,
                                                     const QString& nombreDuena) {
    tabledb::Database* tienda = m_dtm.BDStoreAdminTiendas();
    tabledb::Database* registro = m_dtm.BDStoreAdmin();
    if (!tienda || !registro)
        return std::nullopt;
    // Checked before the ownership question, so the user isn't asked to confirm a change that
    // would be refused anyway.
    if (EnviosData::EsFijo(clave)) {
        ui::showInformation(QString::fromUtf8(envios::kEnvioFijoProtegido));
        return std::nullopt;
    }
    // A zone also lists types it inherits. If the entry was picked under zone 3 but zone 1 owns
    // it, the edit reaches every zone that inherits from 1, hence the question.
    if (duena != zona) {
        ui::MessageRequest pregunta;
        pregunta.kind = ui::MessageKind::Information;
        pregunta.caption = ui::captions::Information;
        pregunta.text = QStringLiteral("El envío que se dispone a modificar no pertenece a ") +
                        nombreZona +
                        QStringLiteral(
                            "\r\nlos cambios realizados a este envío se aplicarán a "
                            "todos los miembros de ") +
                        nombreDuena + QStringLiteral(",\r\n¿Desea continuar?");
        pregunta.buttons = ui::buttons::YesNo;
        pregunta.helpContext = TfrmDetalleEnvio::kAyudaDetalle;
        if (ui::showMessage(pregunta) != ui::Answer::Yes)
            return std::nullopt;
    }
    TfrmDetalleEnvio dialogo(*tienda, *registro, m_numTienda, m_dtm.DirTienda(), m_parent);
    // From here on the owner is used and not the selected zone, both to prepare the dialog and to
    // save, because the row belongs to the owner.
    dialogo.Marco()->Prepara(duena);
    if (!dialogo.Marco()->Carga(clave))
        return std::nullopt;
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    if (!dialogo.Marco()->GuardaCambios(duena, clave))
        return std::nullopt;
    return dialogo.Marco()->Nombre().trimmed();
}

bool ZonesFrameActions::definicion() {
    tabledb::Database* tienda = m_dtm.BDStoreAdminTiendas();
    tabledb::Database* registro = m_dtm.BDStoreAdmin();
    // Without an open store the answer is true, so ChecaZonaDefinida doesn't offer to define a
    // scheme that has nowhere to go.
    if (!tienda || !registro)
        return true;
    return ZonasData(*tienda, *registro, m_numTienda).Definicion().has_value();
}

bool ZonesFrameActions::hayEnvios() {
    tabledb::Database* tienda = m_dtm.BDStoreAdminTiendas();
    if (!tienda)
        return false;
    // The fixed shipment survives a new scheme: only the others are lost.
    tabledb::Query q(
        *tienda, QStringLiteral("SELECT COUNT(*) FROM ENVIOS WHERE UPPER(TRIM(CVE_TFLETE))<>?"));
    // The column is trimmed and put in upper case before the comparison, so a key stored as
    // "EFijo" still counts as the fixed one.
    q.bind(1, QString::fromLatin1(kEnvioFijo));
    q.open();
    return q.first() && q.field(0).asInteger() > 0;
}

int ZonesFrameActions::asistente(QChar modo, const QString& titulo, int contextoAyuda) {
    tabledb::Database* tienda = m_dtm.BDStoreAdminTiendas();
    tabledb::Database* registro = m_dtm.BDStoreAdmin();
    // Reported like a cancelled wizard, so Redefine and RenombraNiveles answer false.
    if (!tienda || !registro)
        return QDialog::Rejected;
    TFrmClasificaZonas asistente(*tienda, *registro, m_numTienda, m_dtm.CarpetaPrograma(),
                                 m_parent);
    if (!titulo.isEmpty())
        asistente.setWindowTitle(titulo);
    asistente.DefineOperacion(modo);
    asistente.PonContextoAyuda(contextoAyuda);
    return asistente.exec();
}

// True means the frame should reload. The wizard's own result is dropped, so true also comes back
// after a cancelled wizard.
bool ZonesFrameActions::ChecaZonaDefinida() {
    // The handler covers the store reads and the questions. The wizard is started after it, so an
    // exception from there goes on to the caller.
    try {
        if (definicion())
            return false;
        ui::MessageRequest pregunta;
        pregunta.kind = ui::MessageKind::Question;
        pregunta.caption = ui::captions::Question;
        pregunta.text = QStringLiteral(
            "En este momento no existe un esquema de zonas definido.\r\n¿Desea Definirlo Ahora?");
        pregunta.buttons = ui::buttons::YesNo;
        pregunta.helpContext = TFrmClasificaZonas::kAyuda;
        if (ui::showMessage(pregunta) != ui::Answer::Yes)
            return false;
        // The second question appears just when there is something to lose: with no shipments, or
        // with the fixed one alone, the wizard opens straight away.
        if (hayEnvios() &&
            ui::ask(QStringLiteral(
                "Los envíos existentes actualmente serán eliminados.\r\n¿Desea continuar?")) !=
                ui::Answer::Yes)
            return false;
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return false;
    }
    asistente(u'+', QString(), TFrmClasificaZonas::kAyuda);
    return true;
}

bool ZonesFrameActions::Redefine() {
    ui::MessageRequest aviso;
    aviso.kind = ui::MessageKind::Warning;
    aviso.caption = ui::captions::Warning;
    aviso.text = QStringLiteral(
        "Modificar el esquema de zonas eliminará la configuración anterior. \r\n"
        "Los clientes que están asociados a alguna de las zonas actuales\r\n"
        "no podrán volver a comprar a menos que sea redefinida su ubicación.\r\n"
        "Está seguro que desea continuar?");
    aviso.buttons = ui::buttons::OkCancel;
    aviso.helpContext = TFrmClasificaZonas::kAyuda;
    if (ui::showMessage(aviso) != ui::Answer::Ok)
        return false;
    ui::MessageRequest pregunta;
    pregunta.kind = ui::MessageKind::Question;
    pregunta.caption = ui::captions::Question;
    pregunta.text = QStringLiteral(
        "Los cambios efectuados a continuación eliminarán de forma \r\n"
        "PERMANENTE los tipos de envío, impuestos, zonas y todo lo \r\n"
        "concerniente a este apartado. ¿Desea continuar?.");
    pregunta.buttons = ui::buttons::YesNo;
    pregunta.helpContext = TFrmClasificaZonas::kAyuda;
    if (ui::showMessage(pregunta) != ui::Answer::Yes)
        return false;
    // Same '+' mode as a first definition; the title is what differs. A cancelled wizard gives
    // false.
    return asistente(u'+', QStringLiteral("Redefinir zonas"), TFrmClasificaZonas::kAyuda) ==
           QDialog::Accepted;
}

// Mode '*' edits the level names and leaves zones and shipments alone, so no warning comes first.
bool ZonesFrameActions::RenombraNiveles() {
    return asistente(u'*', QString(), TFrmClasificaZonas::kAyudaNiveles) == QDialog::Accepted;
}

}  // namespace sa::storeadmin
