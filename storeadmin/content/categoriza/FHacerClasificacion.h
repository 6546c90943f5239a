#pragma once
// TfrmHacerClasificacion: the "Clasificación de inventario" dialog. Its first page is
// the categorization frame (TfmeCategorizacion); once a categorization is applied it
// saves the settings in the store's Tienda.ini, records the new "Ofertas" category in
// the store's TIENDAS row (CVE_OFERTAS) and shows the result in a catalogue frame
// (TfmeMostrador) with its search, import and classify actions off.

#include <QDialog>
#include <QList>

#include <memory>

class QKeyEvent;
class QPushButton;
class QStackedWidget;

namespace sa::storeadmin {

class TdtmPrincipal;
class TfmeCategorizacion;
class TfmeMostrador;

class TfrmHacerClasificacion : public QDialog {
public:
    explicit TfrmHacerClasificacion(TdtmPrincipal& dtm, QWidget* parent = nullptr);
    ~TfrmHacerClasificacion() override;

    // The catalogue rights (80 to 93) the result page gets.
    void AsignaDerechos(const QList<bool>& derechos) { m_derechos = derechos; }
    // WM_INICIAR_CLASIFICACION: starts the frame on store `tienda`; with
    // `recategorizar` the saved settings are loaded and the catalogue is emptied first.
    void IniciarClasificacion(int tienda, bool recategorizar);
    // WM_MOSTRAR_CLASIFICACION: the result page.
    void MostrarClasificacion();

    TfmeCategorizacion* Marco() const { return m_marco.get(); }
    TfmeMostrador* Mostrador() const { return m_mostrador; }
    int Pagina() const;

    // The dialog as the catalogue frame opens it (the frame holds the inventory lock
    // and decides the re-categorization). Its modal result.
    static int Clasifica(TdtmPrincipal& dtm, int tienda, bool recategorizar,
                         const QList<bool>& derechos, QWidget* parent);

protected:
    // F1 opens the page of the step shown, as the "Ayuda" buttons do, and never the
    // page of the window behind the dialog.
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void terminada(int ofertas);

    TdtmPrincipal& m_dtm;
    int m_tienda = -1;
    QString m_carpeta;
    QList<bool> m_derechos;
    QStackedWidget* m_paginas = nullptr;
    std::unique_ptr<TfmeCategorizacion> m_marco;
    QWidget* m_resultado = nullptr;
    TfmeMostrador* m_mostrador = nullptr;
};

}  // namespace sa::storeadmin
