#pragma once
// TfmeImagen: the image frame of the catalogue's windows (category dialog, product
// detail, store logo). It shows a picture with its height and weight, warns when the
// file is heavier than the host's limit, lets the owner choose another file (the
// folder last used is kept in the store's Tienda.ini, [IMAGENES] Ruta), reduces it
// (TfrmReduceImg, EscalaImagen) and, when the host saves, puts it into the store's
// Imagenes folder and answers the four fields of the row (ImageFields).
//
// What it holds: the picture shown (PictureFiles.h, Picture: its pixels, the file it
// came from, whether it changed in memory) and the name box, which is what the row
// will store after "Imagenes/" (normalised). Nothing reaches Imagenes before the host
// calls AsignaCampos, except what the owner writes explicitly from the reduction
// (overwriting the current file, or a file chosen in the save dialog).
//
// The host's use:
//   ConfiguraImagen(limit, default-value mode); SetCarpetas(images folder, store folder);
//   MuestraImagen(stored name) to show the row's picture;
//   on saving: AsignaCampos() writes the picture (see PictureFiles.h for when a file is
//   written and which name it gets) and answers the fields; Campos() answers them
//   without writing. A failure throws sa::UserError with the system's text and leaves
//   the row's old picture as it was.
// The open and save dialogs and the reduction dialog run through replaceable hooks, so
// tests drive the frame without modal windows.

#include "imagenes/PictureFiles.h"

#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace sa::storeadmin {

class TfrmReduceImg;

// The four fields of a row for one picture (suffix "_C" or "_D"): IMAGEN, PREDETERMINADO,
// ALTOIMG and ANCHOIMG.
struct ImageFields {
    QString imagen;
    bool predeterminado = true;
    int alto = 0;
    int ancho = 0;
    bool operator==(const ImageFields&) const = default;
};

class TfmeImagen : public QWidget {
public:
    // Limits the hosts use for the weight warning.
    static constexpr qint64 kLimiteCatalogo = 10240;
    static constexpr qint64 kLimiteDetalle = 51200;

    explicit TfmeImagen(QWidget* parent = nullptr);
    ~TfmeImagen() override;

    // The weight limit and the default-value mode (shows " Valor predeterminado " and
    // the recommended size); also remembers the picture box's size.
    void ConfiguraImagen(qint64 limiteBytes, bool conValorPredeterminado);
    // The Imagenes folder and the folder holding Tienda.ini (empty: the images folder's
    // parent).
    void SetCarpetas(const QString& carpetaImagenes, const QString& carpetaTienda = {});
    // The template's recommended size and proportion (width / height), default-value mode.
    void SetRecomendado(int alto, int ancho, double proporcionPlantilla);
    // The host window's help context (the reduction's help page).
    void SetContextoAyuda(int contexto) { m_contextoAyuda = contexto; }

    // Shows a stored picture ("Imagenes/NAME"). A missing or unreadable file shows
    // "No existe el archivo correspondiente a la imagen." unless `avisaSiFalta` is false.
    void MuestraImagen(const QString& nombreGuardado, bool avisaSiFalta = true);
    // Shows the picture of a file (read again); with `avisa`, a file at or above the
    // weight limit is warned about and, unless a GIF, offered for reduction. False when
    // the file could not be shown (the failure's box was shown).
    bool MuestraArchivo(const QString& archivo, bool avisa);
    // "...": chooses a file and shows it.
    void SpeedButton1Click();
    // "&Reducir...": asks the reduction and applies it.
    void ReduceImagen();
    // The reduction itself: `calidad` 0 (none) or 1..100, the new size, and whether to
    // overwrite the current file (else the save dialog asks for a file; none chosen
    // leaves the reduced picture unsaved, to be written on AsignaCampos).
    void AplicaReduccion(int calidad, int ancho, int alto, bool sobrescribe);

    // The fields as AsignaCampos would write them, nothing written (the name may still
    // change there when it belongs to another file).
    ImageFields Campos() const;
    // Writes the picture into Imagenes when needed and answers the row's fields; an
    // empty box gives the default picture and writes nothing. Throws sa::UserError.
    ImageFields AsignaCampos();
    // True when a file was written for this picture since MuestraImagen (by the
    // reduction or by AsignaCampos): the row's picture is new even if its name is not.
    bool ArchivoEscrito() const { return m_escrito; }
    // True when the frame no longer holds the picture MuestraImagen showed: another
    // file was chosen, the picture was reduced, or a file was written for it.
    bool ImagenCambiada() const;

    // The text of the name box and the picture held.
    QString Nombre() const;
    const Picture& Imagen() const { return m_imagen; }
    qint64 LimiteBytes() const { return m_limite; }

    // Hooks replacing the modal dialogs (tests): the open dialog (start folder → file or
    // empty), the save dialog (start folder → file or empty) and the reduction dialog
    // (true when accepted).
    using DialogoArchivo = std::function<QString(const QString& carpetaInicial)>;
    using DialogoReduccion = std::function<bool(TfrmReduceImg& dialogo)>;
    void SetDialogos(DialogoArchivo abrir, DialogoArchivo guardar, DialogoReduccion reducir);

    QLineEdit* EdtArchivo() const { return m_edtArchivo; }
    QPushButton* BtnReducir() const { return m_btnReducir; }
    QLabel* LblAlto() const { return m_lblAlto; }
    QLabel* LblBytes() const { return m_lblBytes; }
    QLabel* Vista() const { return m_vista; }
    QGroupBox* GrupoPredeterminado() const { return m_grupoPredeterminado; }

private:
    void muestra(const Picture& imagen);
    void etiquetas(const QString& archivo);
    QString carpetaTienda() const;

    Picture m_imagen;
    QString m_carpetaImagenes;
    QString m_carpetaTienda;
    qint64 m_limite = kLimiteCatalogo;
    bool m_conPredeterminado = false;
    int m_altoRecomendado = 0;
    int m_anchoRecomendado = 0;
    double m_proporcion = 0;
    int m_contextoAyuda = 0;
    QSize m_tamanoCaja;
    bool m_escrito = false;
    QString m_archivoMostrado;  // the file MuestraImagen showed, and its box text
    QString m_nombreMostrado;
    DialogoArchivo m_abrir;
    DialogoArchivo m_guardar;
    DialogoReduccion m_reducir;

    QLineEdit* m_edtArchivo = nullptr;
    QToolButton* m_btnLocalizar = nullptr;
    QScrollArea* m_caja = nullptr;
    QLabel* m_vista = nullptr;
    QLabel* m_lblAncho = nullptr;
    QLabel* m_lblAlto = nullptr;
    QLabel* m_lblBytes = nullptr;
    QPushButton* m_btnReducir = nullptr;
    QGroupBox* m_grupoPredeterminado = nullptr;
    QLabel* m_lblAltoRecomendado = nullptr;
    QLabel* m_lblAnchoRecomendado = nullptr;
};

}  // namespace sa::storeadmin
