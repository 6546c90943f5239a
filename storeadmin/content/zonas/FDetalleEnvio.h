#pragma once
// TfrmDetalleEnvio: the dialog around the shipment-type editor frame (TfmeFletesInfo)
// with "&Aceptar", "&Cancelar" and "A&yuda". Its caption tells what it is for: "Detalle
// de envío" (help 116) edits an existing type, "Nuevo envío" (help 115, set with
// ComoNuevo) adds one; the name checks on acceptance depend on it.
//
// Accepting refuses an empty name and a formula that does not compile (the parser's
// text, the caret where it stopped); for a new type it refuses a name the zone already
// has and asks before replacing one of a zone above. The name accepted joins the
// store's suggested names. The dialog itself writes no row: the caller saves through
// the frame once it closes with OK.

#include <QDialog>

namespace sa::tabledb {
class Database;
}

namespace sa::storeadmin {

class TfmeFletesInfo;

class TfrmDetalleEnvio : public QDialog {
public:
    static constexpr int kAyudaDetalle = 116;
    static constexpr int kAyudaNuevo = 115;

    TfrmDetalleEnvio(tabledb::Database& tienda, tabledb::Database& registro, int numTienda,
                     const QString& storeFolder, QWidget* parent = nullptr);

    // Caption "Nuevo envío", help 115.
    void ComoNuevo();
    bool EsNuevo() const;
    int ContextoAyuda() const;
    TfmeFletesInfo* Marco() const { return m_marco; }
    // "&Aceptar": closes with OK when every check passes.
    void Aceptar();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_storeFolder;
    TfmeFletesInfo* m_marco = nullptr;
};

}  // namespace sa::storeadmin
