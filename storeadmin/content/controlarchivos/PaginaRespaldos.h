#pragma once
// TPaginaRespaldos: the "Respaldos" page of the file control window. The backups of
// the controlled store (the *.zip files of its Respaldo folder) in a list under the
// title "Respaldos de : <store>" ("No existen archivos en la carpeta de respaldos."
// in bold when there is none); below, the selected backup's number of members and
// folder, and "Detalles", which (as a double click does) shows the backup's members
// on a second page with "Regresar".

#include <QWidget>

class QLabel;
class QListWidget;
class QStackedWidget;

namespace sa::storeadmin {

class TPaginaRespaldos : public QWidget {
public:
    explicit TPaginaRespaldos(QWidget* parent = nullptr);

    // Lists the backups of the store in `carpetaTienda` in view style `estilo`.
    void Llena(const QString& carpetaTienda, const QString& nombreTienda, int estilo);
    // No store: an empty list.
    void Limpia();

    QListWidget* Lista() const { return m_lista; }

private:
    void muestraRespaldo();
    void verContenido();

    QStackedWidget* m_paginas;
    QListWidget* m_lista;
    QLabel* m_titulo;
    QLabel* m_info;
    QListWidget* m_contenido;
};

}  // namespace sa::storeadmin
