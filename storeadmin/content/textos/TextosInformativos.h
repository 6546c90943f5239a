#pragma once
// The store's informative texts: twelve entries (a list text and a file) of HTML and
// e-mail texts that the web store shows, kept as Windows-1252 files in a texts folder,
// and the list of files changed since the last cancel in Tienda.ini
// [ENVIA_QUIENESSOMOS] of the store folder (the transmission sends them).
//
// Where the texts live: an open store keeps them in <DIR_LOCAL>/Plantillas/
// (CarpetaTextosTienda); the new-store wizard edits them, before the store exists, in
// the reserved store folder's Plantillas/QuienesSomos/ (CarpetaTextosAsistente), which
// the creation copies over the template's texts. The folders are given by the host;
// nothing here reads the stores registry.
//
// File form and edited form: in a file the letters á é í ó ú Á É Í Ó Ú ñ Ñ are written
// as their HTML entities ("&aacute;" ...) and lines end in CR LF, the last one too;
// the edited text has the letters, "\n" between lines and no final line break. A file
// name is found without regard to case (templates spell them in several ways); a
// missing file is created as one empty line.
//
// Invariant: a text is saved one way whatever path saves it (the accept action, or
// the question when another entry is chosen): the edited text with its letters turned
// into entities, and nothing added. Loading a saved file and saving it again gives the
// same bytes. Each save appends the file name to [ENVIA_QUIENESSOMOS] (a file saved
// twice is listed twice). A failed write throws and leaves the file and the list as
// they were.

#include <QByteArray>
#include <QString>

#include <array>

namespace sa::storeadmin {

struct EntradaTexto {
    const char* lista;    // the text shown in the list
    const char* archivo;  // the file in the texts folder
};

inline constexpr std::array<EntradaTexto, 12> kTextosInformativos{{
    {"Texto después de registrarse - ConfirmTexto.html", "ConfirmTexto.html"},
    {"Texto después de terminar de comprar - Mensaje.html", "Mensaje.html"},
    {"Texto después de cambio de contraseña - CambioTexto.html", "CambioTexto.html"},
    {"Texto después de cambio de datos del cliente - CambioTexto.html", "CambioTexto.html"},
    {"Texto para servicios de la tienda - EsqServicios.html", "EsqServicios.html"},
    {"Texto de quienes somos - EsqQSomos.html", "EsqQSomos.html"},
    {"Texto después de recuperación de contraseña - OlvidoTexto.html", "OlvidoTexto.html"},
    {"Texto después de que el usuario envió un correo - CorreoTexto.html", "CorreoTexto.html"},
    {"Asunto del correo de confirmación de pedido - Asunto.html", "Asunto.html"},
    {"Cuerpo del correo de confirmación de pedido - TxtCorreo.html", "TxtCorreo.html"},
    {"Asunto del correo de recuperación de contraseña del cliente - Subject.html", "Subject.html"},
    {"Cuerpo del correo de recuperación de contraseña del cliente - Body.html", "Body.html"},
}};

// <dirLocal>/Plantillas/: where an open store keeps its texts.
QString CarpetaTextosTienda(const QString& dirLocal);
// <reserved store folder>/Plantillas/QuienesSomos/: where the wizard edits them.
QString CarpetaTextosAsistente(const QString& carpetaTienda);

// File bytes (1252, entities, CR LF) to the edited text, and back.
QString TextoDeArchivo(const QByteArray& archivo);
QByteArray ArchivoDeTexto(const QString& texto);

class TextosInformativos {
public:
    // `carpetaTienda` holds Tienda.ini; `carpetaTextos` the text files.
    TextosInformativos(QString carpetaTienda, QString carpetaTextos);

    const QString& CarpetaTienda() const { return m_tienda; }
    const QString& CarpetaTextos() const { return m_textos; }
    // The path of entry `indice`: the existing file spelt in any case, else the
    // table's spelling in the texts folder.
    QString Ruta(int indice) const;
    // CargaTexto: the edited form of the entry's file; a missing file is created
    // first (as one empty line, the texts folder too) and gives an empty text.
    QString Carga(int indice) const;
    // Writes `texto` to the entry's file and registers it (RegistraTexto).
    void Guarda(int indice, const QString& texto) const;
    // actCancelar: forgets the list of changed files; the files stay as saved.
    void Cancela() const;

private:
    QString m_tienda;
    QString m_textos;
};

}  // namespace sa::storeadmin
