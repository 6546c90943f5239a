/*
 * Keeps the permissions of the current user as a text with one letter per position, where "V"
 * means granted. One buffer serves the whole process: AsignaTablaPerfiles gives it a table,
 * LeePerfiles fills it from a user's row, and TienePerfil then answers from memory. TPerfil is the
 * writing side, with its own table and its own text, and saving through it does not refresh the
 * buffer. Standard exceptions from reading or writing the table end in a message box and do not
 * reach the caller.
 */
#include "login/Perfiles.h"

#include "messages/MessageService.h"
#include "tabledb/TableDb.h"

namespace sa::storeadmin {
namespace {

const QString kSinTabla = QStringLiteral("No se ha inicializado la tabla de perfiles");
const QString kMenosPerfiles = QStringLiteral("Existen menos perfiles que el solicitado");
const QString kErrorLectura = QStringLiteral("Ocurrió un error al leer los perfiles del usuario");
const QString kErrorEscritura =
    QStringLiteral("Ocurrió un error al escribir los perfiles del usuario");

const QString kCampoPerfil = QStringLiteral("PERFIL");

struct Buffer {
    // Blanks are not "V", so nothing is granted before the first read.
    QString perfiles = QString(kNumPerfiles, u' ');
    sa::tabledb::Table* tabla = nullptr;
    QString titulo = QStringLiteral("TOLVANE Mercalo Comercio Electrónico");
};

Buffer& buffer() {
    static Buffer b;
    return b;
}

// A plain box captioned with the application's title.
void avisa(const QString& texto) {
    sa::ui::showMessage({sa::ui::MessageKind::None, buffer().titulo, texto, sa::ui::buttons::Ok});
}

// Positions the table on `usuario` by its primary index and puts the index it had
// back when it goes.
class PerUser {
public:
    // A table that was closed is opened here and stays open afterwards. In that case m_indice is
    // empty, so the destructor has no other index to put back.
    explicit PerUser(sa::tabledb::Table& tabla) : m_tabla(tabla) {
        if (m_tabla.isOpen())
            m_indice = m_tabla.indexName();
        else
            m_tabla.open();
        m_tabla.setIndexName(QString());
    }
    // An exception leaving a destructor ends the program, so a failure to restore the index is
    // swallowed.
    ~PerUser() {
        try {
            if (m_tabla.isOpen() && m_tabla.indexName() != m_indice)
                m_tabla.setIndexName(m_indice);
        } catch (const std::exception&) {
            // The index that was there before cannot be lost by a failed read.
        }
    }
    bool busca(const QString& usuario) { return m_tabla.findKey({usuario}); }

private:
    sa::tabledb::Table& m_tabla;
    QString m_indice;
};

}  // namespace

void AsignaTablaPerfiles(sa::tabledb::Table* usuarios) {
    buffer().tabla = usuarios;
}

void LeePerfiles(const QString& usuario) {
    Buffer& b = buffer();
    if (!b.tabla) {
        avisa(kSinTabla);
        return;
    }
    try {
        PerUser tabla(*b.tabla);
        QString leido;
        // An unknown user is no error: the text stays empty and becomes "F" in every position,
        // with no box shown.
        if (tabla.busca(usuario))
            leido = b.tabla->field(kCampoPerfil).asString().left(kNumPerfiles);
        // A stored "VFV" grants positions 0 and 2, and the missing positions up to kNumPerfiles
        // are filled with "F". Longer texts were already cut above.
        b.perfiles = leido.leftJustified(kNumPerfiles, u'F');
    } catch (const std::exception&) {
        // Refuses everything after a failed read, so the permissions of the user read before do
        // not stay in force.
        b.perfiles = QString(kNumPerfiles, u'F');
        avisa(kErrorLectura);
    }
}

bool TienePerfil(int posicion) {
    // A negative position is quietly not granted, while one past the end also shows a box.
    if (posicion < 0)
        return false;
    if (posicion >= kNumPerfiles) {
        avisa(kMenosPerfiles);
        return false;
    }
    return buffer().perfiles.at(posicion) == u'V';
}

QString TituloAplicacion() {
    return buffer().titulo;
}

void PonTituloAplicacion(const QString& titulo) {
    buffer().titulo = titulo;
}

QString PerfilesActuales() {
    return buffer().perfiles;
}

// Positions that are never assigned stay blank and are saved that way, which TienePerfil reads as
// not granted.
TPerfil::TPerfil() : m_perfil(kNumPerfiles, u' ') {}

void TPerfil::AsignaTabla(sa::tabledb::Table* usuarios) {
    m_tabla = usuarios;
}

void TPerfil::AsignaPerfil(int posicion, bool otorgado) {
    if (posicion < 0)
        return;
    if (posicion >= kNumPerfiles) {
        avisa(kMenosPerfiles);
        return;
    }
    m_perfil[posicion] = otorgado ? u'V' : u'F';
}

void TPerfil::Graba() {
    if (!m_tabla) {
        avisa(kSinTabla);
        return;
    }
    try {
        PerUser tabla(*m_tabla);
        if (!tabla.busca(Usuario)) {
            avisa(QStringLiteral("No existe el usuario ") + Usuario);
            return;
        }
        m_tabla->edit();
        try {
            // Replaces the whole stored text, so grants already in the row are lost unless they
            // were assigned to this object too.
            m_tabla->setValue(kCampoPerfil, m_perfil);
            m_tabla->post();
        } catch (...) {
            // Takes the table out of editing before the exception goes on, and so before PerUser
            // puts the index back.
            m_tabla->cancel();
            throw;
        }
    } catch (const std::exception&) {
        avisa(kErrorEscritura);
    }
}

}  // namespace sa::storeadmin
