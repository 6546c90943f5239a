#pragma once
// TRecursosDLL: StoreAdmin's picture library, handed out by name.
//
// The pictures (tool-bar icons, splash, welcome and wizard images) live in one Qt
// binary resource file beside the program, "StoreAdmin.rcc" (built from
// data/recursos). An object registers the file under a root of its own, so objects
// are independent, and gives it back when it goes. Names are the library's own:
// "JPG_..." pictures are JPEG bytes; "BMP_" + subject + ["_" + variant] + ["_" +
// size] pictures are bitmaps, where the variant "N" is the normal and "S" the
// highlighted tool-bar state and the size 16, 18, 21, 28 (or 85) pixels. Bitmaps
// meant for image lists paint their transparent parts magenta (255, 0, 255).
//
// One global object is created by the central data module; it stays empty when the
// file is missing, and every caller checks it before use (Recursos()).
//
// Errors (RecursosError) carry the system's texts: "No se pudo cargar: " + path and
// "No existe el recurso " + name.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include "error/Error.h"

#include <stdexcept>

namespace sa::storeadmin {

class RecursosError : public sa::UserError {
public:
    explicit RecursosError(const QString& mensaje) : sa::UserError(mensaje.toStdString()) {}
    QString Mensaje() const { return QString::fromStdString(what()); }
};

inline constexpr const char* kArchivoRecursos = "StoreAdmin.rcc";
// The transparent colour of image-list bitmaps.
inline const QColor kColorTransparente{255, 0, 255};

class TRecursosDLL {
public:
    // Loads the library; throws RecursosError "No se pudo cargar: " + path.
    explicit TRecursosDLL(const QString& ruta);
    ~TRecursosDLL();
    TRecursosDLL(const TRecursosDLL&) = delete;
    TRecursosDLL& operator=(const TRecursosDLL&) = delete;

    const QString& Ruta() const { return m_ruta; }

    // The raw bytes of the picture; throws RecursosError "No existe el recurso " + name.
    QByteArray BuscaRecurso(const QString& nombre) const;
    bool ExisteRecurso(const QString& nombre) const;
    // The picture read from its bytes (a JPEG, a bitmap); throws RecursosError when the
    // name is missing or its bytes are not a picture.
    QImage CargaJPEG(const QString& nombre) const;
    QImage CargaBitmap(const QString& nombre) const;
    // The picture control (a QLabel, or any control with setPixmap) shows a copy of
    // the picture. A template, so that this library never needs Qt Widgets.
    template <class Control>
    void AsignaJPEG(const QString& nombre, Control& control) const {
        control.setPixmap(QPixmap::fromImage(CargaJPEG(nombre)));
    }
    template <class Control>
    void AsignaBitmap(const QString& nombre, Control& control) const {
        control.setPixmap(QPixmap::fromImage(CargaBitmap(nombre)));
    }

    // Adds the bitmaps, in order, to the image list. Mode 0: each bitmap as it is,
    // transparent where it has the colour of its top-left pixel; mode 1: transparent
    // where it is magenta. Other modes add nothing. A name that is missing shows "No
    // existe el recurso <name>" (caption "Mercalo2.0 Información") and the rest go on.
    void LlenaListaImagenes(int modo, const QStringList& nombres, QList<QPixmap>& lista) const;
    void LlenaListaImagenesMascara(const QStringList& nombres, QList<QPixmap>& lista) const {
        LlenaListaImagenes(1, nombres, lista);
    }

private:
    QString recurso(const QString& nombre) const;
    QString m_ruta;
    QString m_raiz;
};

// The global picture library: null while none is loaded.
TRecursosDLL* Recursos();
// Sets the global (not owned; nullptr clears it) and returns the one it replaces.
TRecursosDLL* PonRecursos(TRecursosDLL* recursos);

}  // namespace sa::storeadmin
