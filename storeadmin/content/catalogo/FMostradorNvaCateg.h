#pragma once
// TfrmMostradorNuevaCategoria: the modal dialog that creates and edits categories of
// the catalogue and names cross-sell groups. Its mode (Modo) says which: a new
// category, a category's detail, a new group or a group's new name; for groups only
// the name box counts. "Generales" holds the listing mode forced on the category's
// products, the long description and whether the web store shows the category;
// "Imagen" holds the image frame (TfmeImagen: the category's picture, chosen, reduced,
// 10240 bytes before it warns) and whether the web store omits it. On OK the frame
// puts the picture into the store's Imagenes folder (a failure is told and the dialog
// stays open, nothing saved); the dialog then only gathers the values, and
// CatalogueData saves them (AltaCategoria, GrabaCategoria).

#include "catalogo/CatalogueData.h"
#include "imagenes/FmeMostradorImagen.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace sa::storeadmin {

class TfrmMostradorNuevaCategoria : public QDialog {
public:
    enum Modo {
        NuevaCategoria = 0,
        DetalleCategoria = 1,
        NuevaAgrupacion = 2,
        ModificaAgrupacion = 3
    };

    // `carpetaTienda`: the store database folder, where "Imagenes" lives.
    TfrmMostradorNuevaCategoria(Modo modo, const QString& carpetaTienda, QWidget* parent = nullptr);

    // Fills the dialog from a category; `conProductos`: the category holds products
    // (the apply check is enabled only then, and only in the detail mode).
    void CargaCategoria(int clave, const CategoryDetail& datos, bool conProductos);
    // The values to save (the picture's fields as OK wrote them).
    CategoryDetail Datos() const;
    // The image name when the dialog was filled (decides the log's image flag); empty
    // when the picture's file was written again since, so that the new picture is sent
    // even under its old name.
    QString ImagenAlMostrar() const;
    int Clave() const { return m_clave; }

    QLineEdit* Nombre() const { return m_edtNombre; }
    QCheckBox* Aplica() const { return m_chkAplica; }
    QComboBox* ModoListado() const { return m_cmbModo; }
    QCheckBox* Mostrar() const { return m_chkMostrar; }
    QCheckBox* Omitir() const { return m_chkOmitir; }
    TfmeImagen* Imagen() const { return m_fmeImagen; }

    // OK: the picture goes into Imagenes first; when that fails the dialog stays.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void chkAplicaModoListadoClick();
    void cmbModoListadoChange();
    int ayuda() const;

    Modo m_modo;
    QString m_carpeta;
    int m_clave = 0;
    QString m_imagenAlMostrar;
    std::optional<ImageFields> m_campos;  // written on OK
    QLineEdit* m_edtNombre = nullptr;
    QCheckBox* m_chkAplica = nullptr;
    QLabel* m_lblModo = nullptr;
    QComboBox* m_cmbModo = nullptr;
    QLabel* m_lblDescripcionModo = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QCheckBox* m_chkMostrar = nullptr;
    TfmeImagen* m_fmeImagen = nullptr;
    QCheckBox* m_chkOmitir = nullptr;
    QWidget* m_paginas = nullptr;
};

}  // namespace sa::storeadmin
