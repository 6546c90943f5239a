#pragma once
// ZonesFrameActions: what the zones frame (TfmeZonas) does through the shipment-type
// editor (TfrmDetalleEnvio) and the zone-scheme wizard (TFrmClasificaZonas): a new
// shipment type of the selected zone, the edit of one (an inherited one after asking,
// on its owner's row), the scheme defined when none exists, redefined, or its level
// names renamed. Each call opens its windows on the open store of TdtmPrincipal,
// asks the frame's questions through the message service, and answers what the frame
// must refresh. The fixed shipment "EFIJO" is refused with a message before any
// window opens.

#include <QString>

#include <optional>

class QWidget;

namespace sa::storeadmin {

class TdtmPrincipal;

class ZonesFrameActions {
public:
    ZonesFrameActions(TdtmPrincipal& dtm, int numTienda, QWidget* parent);

    struct EnvioNuevo {
        QString clave;
        QString nombre;
    };
    // "Nuevo envío...": the dialog as "Nuevo envío" for the zone until it is saved or
    // cancelled; a failed save says "Error en la clave." and opens it again.
    std::optional<EnvioNuevo> NuevoEnvio(const QString& zona);
    // "Editar envio..." on a shipment entry of `zona` (named `nombreZona`) owned by
    // `duena` (named `nombreDuena`); answers the new name once it is saved.
    std::optional<QString> EditaEnvio(const QString& zona, const QString& nombreZona,
                                      const QString& clave, const QString& duena,
                                      const QString& nombreDuena);
    // Offers to define a scheme when the store has none; true when the wizard ran.
    bool ChecaZonaDefinida();
    // "Redefinir zonas": both warnings, then the wizard as "Redefinir zonas"; true when
    // a new scheme was written.
    bool Redefine();
    // The level-name header: the wizard in rename mode; true when the names were
    // written.
    bool RenombraNiveles();

private:
    bool definicion();
    bool hayEnvios();
    int asistente(QChar modo, const QString& titulo, int contextoAyuda);

    TdtmPrincipal& m_dtm;
    int m_numTienda;
    QWidget* m_parent;
};

}  // namespace sa::storeadmin
