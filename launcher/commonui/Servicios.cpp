/*
 * Keeps a text catalogue of systems, their versions, groups and entries, and answers fixed-size
 * binary queries about it. The file is read into a tree whose depth comes from the digit that
 * starts each line. m_sistema, m_version and m_grupo form a cursor into that tree, so searches and
 * additions must go from system to version to group to entry. Merging and uninstalling load the
 * tree, raise or lower share counts and write it back under a lock. Queries load a fresh tree,
 * move the cursor by partial names and fill the answer record.
 */
#include "commonui/Servicios.h"

#include "commonui/ComunDir.h"
#include "error/Error.h"
#include "win/AtomicFile.h"
#include "win/Cp1252.h"
#include "win/FileLock.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace sa::commonui {
namespace {

using registro::Campo;

// Value of m_ruta that means no information file is known; queries, merge and uninstall test for
// it before they use the path.
const char* const kFalso = "falso";
// Each of these lines holds "::", so leeLinea skips them when the file is read back, and Texto
// writes them anew.
const char* const kCabecera[] = {
    "::STORESUITE",
    "::INFORMACION SOBRE APLICACIONES TOLVANE",
    "::NOTA: ESTE ARCHIVO NO DEBE SER MODIFICADO DE FORMA MANUAL",
    "::CRC:000000",
};
const char* const kAplicacion = "APLICACION";
const char* const kAceptoInterface = "ACEPTO INTERFACE CON";
const char* const kTengoInterface = "TENGO INTERFACE CON";

QString textoCodigo(std::int32_t codigo) {
    switch (codigo) {
        case kSinSistema:
            return QStringLiteral("No existe el sistema solicitado");
        case kSinVersion:
            return QStringLiteral("No existe la versión solicitada");
        case kSinGrupo:
            return QStringLiteral("No existe el grupo solicitado");
        case kSinServicio:
            return QStringLiteral("No existe el servicio solicitado");
        case kSinInterfaz:
            return QStringLiteral("No se tiene interfaz con el sistema solicitante");
        case kSinPropiedad:
            return QStringLiteral("No se encontró la propiedad solicitada");
        case kSinArchivo:
            return QStringLiteral("No se encontró el archivo de información");
        default:
            return {};
    }
}

// Files and records hold Windows-1252 bytes while the tree holds QString: byte 0xF3 becomes "ó"
// here, and a1252 turns it back into one byte.
QString desde1252(std::string_view bytes) {
    return QString::fromStdString(sa::win::cp1252::toUtf8(bytes));
}

std::string a1252(const QString& texto) {
    return sa::win::cp1252::fromUtf8(texto.toStdString()).bytes;
}

// A text field of a record, up to its first zero or its end.
QString leeCampo(const unsigned char* r, Campo c) {
    const char* inicio = reinterpret_cast<const char*>(r + c.offset);
    return desde1252(std::string_view(inicio, strnlen(inicio, static_cast<std::size_t>(c.size))));
}

// Writes a text into a zeroed field, cut so that its zero fits.
void escribeCampo(unsigned char* r, Campo c, const QString& texto) {
    const std::string bytes = a1252(texto);
    // The limit counts Windows-1252 bytes, one per character, so a cut never splits a character: a
    // field of size 10 keeps at most 9 and the zero.
    const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(c.size - 1));
    std::memcpy(r + c.offset, bytes.data(), n);
    std::memset(r + c.offset + n, 0, static_cast<std::size_t>(c.size) - n);
}

// The code takes the first four bytes, the place where a query carries its size. memcpy makes no
// demand on the alignment of the caller's buffer. A code that textoCodigo does not list blanks the
// message.
void poneCodigo(unsigned char* r, std::int32_t codigo) {
    std::memcpy(r, &codigo, sizeof codigo);
    escribeCampo(r, registro::kMensaje, textoCodigo(codigo));
}

std::int32_t tamano(const unsigned char* r) {
    std::int32_t t = 0;
    std::memcpy(&t, r, sizeof t);
    return t;
}

// A line read: its level digit and its text; nothing for a line to skip; a level of
// -1 for a line whose first character is not a digit.
struct Linea {
    int nivel;
    QString texto;
};
// "2V5" gives level 2 and the text "V5". A "::" anywhere in the line makes it a line to skip, not
// just at its start.
std::optional<Linea> leeLinea(const QString& linea) {
    if (linea.isEmpty() || linea.contains(QStringLiteral("::")))
        return std::nullopt;
    if (!linea.front().isDigit())
        return Linea{-1, {}};
    return Linea{linea.front().digitValue(), linea.mid(1)};
}

// The key of an entry text: what comes before its first "=".
QString clave(const QString& texto) {
    return texto.left(texto.indexOf(u'='));
}

// The whole number after the entry's first "="; nothing when it is not one.
std::optional<long long> numero(const QString& entrada) {
    bool ok = false;
    // "Compartido=2" gives 2. Blanks around the number are allowed; other characters, or a value
    // too large for long long, give nothing.
    const long long n = entrada.mid(entrada.indexOf(u'=') + 1).trimmed().toLongLong(&ok);
    return ok ? std::optional<long long>(n) : std::nullopt;
}

bool esCompartido(const QString& entrada) {
    return entrada.toLower().contains(QStringLiteral("compartido="));
}

QString conNumero(const QString& entrada, long long n) {
    return entrada.left(entrada.indexOf(u'=') + 1) + QString::number(n);
}

// Finds the first element by name and leaves its index in actual. Stored names are upper case, so
// raising nombre makes the search ignore case. The partial form takes the first name that contains
// the text: "nom" stops at "NOMINAS" even if "NOM" comes later. A failed search can leave actual
// on the last element, so callers must go by the result and not by the index.
template <typename Lista>
bool busca(const Lista& lista, const QString& nombre, bool exacta, int& actual) {
    if (nombre.isEmpty())
        return false;
    const QString buscado = nombre.toUpper();
    for (int i = 0; i < static_cast<int>(lista.size()); ++i) {
        actual = i;
        if (exacta ? lista[i].nombre == buscado : lista[i].nombre.contains(buscado))
            return true;
    }
    return false;
}

}  // namespace

// Starts from the marker and replaces it only when the lookup succeeds, because on failure ruta
// may hold a message or the bare folder instead of the item's path.
TServicios::TServicios() : m_ruta(QString::fromLatin1(kFalso)) {
    const Busqueda b = ObtenDirComun(kItemInformacion);
    if (b.resultado == kEncontrado)
        m_ruta = b.ruta;
}

TServicios::TServicios(const QString& ruta) : m_ruta(ruta) {}

// ---------------------------------------------------------------------------
// Reading and writing.

std::vector<QString> TServicios::CargaArchivo(const QString& archivo) {
    std::error_code error;
    const std::optional<std::string> bytes =
        sa::win::readWholeFile(sa::win::toStdString(archivo.trimmed()), error);
    std::vector<QString> lineas;
    if (!bytes) {
        // Only a file that is not there has no lines: one that cannot be read would
        // otherwise be written back from nothing.
        if (error == std::errc::no_such_file_or_directory)
            return lineas;
        throw sa::Error(("cannot read " + archivo.trimmed()).toStdString(), std::nullopt,
                        error.message());
    }
    // Splits at line feeds and drops one carriage return per line, so "1A\r\n2B" gives "1A" and
    // "2B". A line end at the end of the file adds no empty line, and a last line without one is
    // kept.
    std::string_view resto(*bytes);
    while (!resto.empty()) {
        const std::size_t fin = resto.find('\n');
        std::string_view linea = resto.substr(0, fin);
        if (!linea.empty() && linea.back() == '\r')
            linea.remove_suffix(1);
        lineas.push_back(desde1252(linea));
        if (fin == std::string_view::npos)
            break;
        resto.remove_prefix(fin + 1);
    }
    return lineas;
}

// Each line goes under the parent opened last, which the cursor remembers; a line without its
// parent is dropped by the Agrega methods. Queries pass true and stop at the first line that has
// no leading digit. Callers that write the tree back pass false, so what follows such a line
// survives the rewrite.
void TServicios::LeeArbol(Arbol& arbol, const std::vector<QString>& lineas, bool paraEnNoDigito) {
    m_sistema = m_version = m_grupo = -1;
    for (const QString& texto : lineas) {
        const std::optional<Linea> l = leeLinea(texto);
        if (!l)
            continue;
        if (l->nivel < 0) {
            if (paraEnNoDigito)
                break;
            continue;
        }
        switch (l->nivel) {
            case 1:
                AgregaSistema(arbol, l->texto);
                break;
            case 2:
                AgregaVersion(arbol, l->texto);
                break;
            case 3:
                AgregaGrupo(arbol, l->texto);
                break;
            case 4:
                AgregaEntrada(arbol, l->texto);
                break;
            default:
                break;
        }
    }
}

// Walks the tree depth first, so each parent line comes before its children, the order LeeArbol
// depends on. Skipped lines of the old file are not carried over.
QByteArray TServicios::Texto(const Arbol& arbol) {
    std::string bytes;
    const auto linea = [&](const std::string& texto) {
        bytes += texto;
        bytes += "\r\n";
    };
    for (const char* cabecera : kCabecera)
        linea(cabecera);
    for (const Sistema& s : arbol) {
        linea('1' + a1252(s.nombre));
        for (const Version& v : s.versiones) {
            linea('2' + a1252(v.nombre));
            for (const Grupo& g : v.grupos) {
                linea('3' + a1252(g.nombre));
                for (const QString& e : g.entradas)
                    linea('4' + a1252(e));
            }
        }
    }
    return QByteArray::fromStdString(bytes);
}

void TServicios::GrabaArchivo(const Arbol& arbol, const QString& archivo) {
    sa::win::writeFileAtomically(sa::win::toStdString(archivo.trimmed()),
                                 Texto(arbol).toStdString());
}

// ---------------------------------------------------------------------------
// Finding and adding.

bool TServicios::BuscaSistema(const Arbol& arbol, const QString& nombre, Coincidencia c) {
    return busca(arbol, nombre, c == Coincidencia::Exacta, m_sistema);
}

// Searches inside the system under the cursor, so BuscaSistema must have succeeded first;
// BuscaGrupo needs the version in the same way.
bool TServicios::BuscaVersion(const Arbol& arbol, const QString& nombre, Coincidencia c) {
    if (m_sistema < 0)
        return false;
    return busca(arbol[m_sistema].versiones, nombre, c == Coincidencia::Exacta, m_version);
}

bool TServicios::BuscaGrupo(const Arbol& arbol, const QString& nombre, Coincidencia c) {
    if (m_sistema < 0 || m_version < 0)
        return false;
    return busca(arbol[m_sistema].versiones[m_version].grupos, nombre, c == Coincidencia::Exacta,
                 m_grupo);
}

// Returns an index in the current group, or -1. The partial form needs an "=" in texto and takes
// the first entry that contains the part before it, with the same case: "RutaExe=" searches for
// "RutaExe", and an entry with that text in its value matches too. The exact form compares trimmed
// keys and ignores the values.
int TServicios::BuscaEntrada(const Arbol& arbol, const QString& texto, Coincidencia c) const {
    const Grupo* g = grupoActual(arbol);
    if (!g || texto.isEmpty())
        return -1;
    const int igual = texto.indexOf(u'=');
    if (c == Coincidencia::Contiene) {
        if (igual < 0)
            return -1;
        const QString buscada = texto.left(igual);
        for (int i = 0; i < static_cast<int>(g->entradas.size()); ++i)
            if (g->entradas[i].contains(buscada))
                return i;
        return -1;
    }
    // Exactly the same key; an entry without "=" matches only itself.
    for (int i = 0; i < static_cast<int>(g->entradas.size()); ++i) {
        const QString& e = g->entradas[i];
        if (igual < 0 ? e.trimmed() == texto.trimmed()
                      : e.indexOf(u'=') >= 0 && clave(e).trimmed() == clave(texto).trimmed())
            return i;
    }
    return -1;
}

// Names are stored in upper case, which busca relies on. The lower cursors are reset because the
// new system has no versions yet, so an old index would point outside its empty list.
void TServicios::AgregaSistema(Arbol& arbol, const QString& nombre) {
    arbol.push_back(Sistema{nombre.toUpper(), {}});
    m_sistema = static_cast<int>(arbol.size()) - 1;
    m_version = m_grupo = -1;
}

void TServicios::AgregaVersion(Arbol& arbol, const QString& nombre) {
    if (m_sistema < 0)
        return;
    auto& versiones = arbol[m_sistema].versiones;
    versiones.push_back(Version{nombre.toUpper(), {}});
    m_version = static_cast<int>(versiones.size()) - 1;
    m_grupo = -1;
}

void TServicios::AgregaGrupo(Arbol& arbol, const QString& nombre) {
    Version* v = versionActual(arbol);
    if (!v)
        return;
    v->grupos.push_back(Grupo{nombre.toUpper(), {}});
    m_grupo = static_cast<int>(v->grupos.size()) - 1;
}

void TServicios::AgregaEntrada(Arbol& arbol, const QString& texto) {
    if (Grupo* g = grupoActual(arbol))
        g->entradas.push_back(texto);
}

// The value ends at a second "=" when there is one: "Clave=a=b" gives "a". An entry without "=" is
// returned whole, and an index outside the current group gives an empty text.
QString TServicios::ObtenValor(const Arbol& arbol, int indice) const {
    const Grupo* g = grupoActual(arbol);
    if (!g || indice < 0 || indice >= static_cast<int>(g->entradas.size()))
        return {};
    const QString entrada = g->entradas[indice].trimmed();
    const int igual = entrada.indexOf(u'=');
    if (igual < 0)
        return entrada;
    const int siguiente = entrada.indexOf(u'=', igual + 1);
    return entrada.mid(igual + 1, siguiente < 0 ? -1 : siguiente - igual - 1);
}

// The pointer leads into the tree's own storage, so it must not be kept across additions or
// removals in the lists above it.
TServicios::Version* TServicios::versionActual(Arbol& arbol) const {
    if (m_sistema < 0 || m_version < 0)
        return nullptr;
    return &arbol[m_sistema].versiones[m_version];
}

TServicios::Grupo* TServicios::grupoActual(Arbol& arbol) const {
    Version* v = versionActual(arbol);
    return v && m_grupo >= 0 ? &v->grupos[m_grupo] : nullptr;
}

const TServicios::Grupo* TServicios::grupoActual(const Arbol& arbol) const {
    return grupoActual(const_cast<Arbol&>(arbol));
}

// ---------------------------------------------------------------------------
// Merge and uninstall.

void TServicios::MezclaArchivoInfo(const QString& aplicacion, const QString& archivoInfo) {
    if (m_ruta == QLatin1String(kFalso)) {
        const Busqueda carpeta = ObtenDirComun(kItemDirectorio);
        if (carpeta.resultado == kEncontrado) {
            const QString info =
                sa::win::resolvedNoCase(carpeta.ruta + u'/' + rutaItem(kItemInformacion));
            const QString dir = QFileInfo(info).path();
            if (QDir().mkpath(dir)) {
                const sa::win::SidecarLock lock(sa::win::toStdString(info));
                // Tested under the lock, so a file created meanwhile by another holder is not
                // replaced by an empty one. The lock ends with this block, before the merge takes
                // its own.
                if (!QFileInfo::exists(info))
                    GrabaArchivo({}, info);
            }
            const Busqueda b = ObtenDirComun(kItemInformacion);
            if (b.resultado == kEncontrado)
                m_ruta = b.ruta;
        }
    }
    if (aplicacion.isEmpty() || m_ruta == QLatin1String(kFalso) ||
        !QFileInfo(aplicacion.trimmed()).isFile())
        return;
    const QString ruta = archivoInfo.isEmpty() ? m_ruta : archivoInfo;
    // Held from the read to the write: otherwise two merges could both read a count of 2 and both
    // write 3, losing one installation.
    const sa::win::SidecarLock lock(sa::win::toStdString(ruta.trimmed()));
    Arbol arbol;
    LeeArbol(arbol, CargaArchivo(ruta), false);
    MezclaArbol(CargaArchivo(aplicacion), arbol);
    GrabaArchivo(arbol, ruta);
}

// Adds what the tree lacks and leaves what it has: an existing entry keeps its value, except for a
// share count, which goes up by one.
void TServicios::MezclaArbol(const std::vector<QString>& lineas, Arbol& arbol) {
    m_sistema = m_version = m_grupo = -1;
    for (const QString& texto : lineas) {
        const std::optional<Linea> l = leeLinea(texto);
        if (!l || l->nivel < 0)
            continue;
        switch (l->nivel) {
            case 1:
                if (!BuscaSistema(arbol, l->texto, Coincidencia::Exacta))
                    AgregaSistema(arbol, l->texto);
                // Forgets the previous system's version and group; without this a following line
                // could use their indexes on the lists of this system.
                m_version = m_grupo = -1;
                break;
            case 2:
                if (m_sistema < 0)
                    break;
                if (!BuscaVersion(arbol, l->texto, Coincidencia::Exacta))
                    AgregaVersion(arbol, l->texto);
                m_grupo = -1;
                break;
            case 3:
                if (m_version < 0)
                    break;
                if (!BuscaGrupo(arbol, l->texto, Coincidencia::Exacta))
                    AgregaGrupo(arbol, l->texto);
                break;
            case 4: {
                Grupo* g = grupoActual(arbol);
                if (!g)
                    break;
                // "Compartido=2" in the tree becomes "Compartido=3" whatever number the incoming
                // line carries; a count that is not a number is taken as 1 and becomes 2.
                const int i = BuscaEntrada(arbol, l->texto, Coincidencia::Exacta);
                if (i < 0)
                    AgregaEntrada(arbol, l->texto);
                else if (esCompartido(g->entradas[i]))
                    g->entradas[i] =
                        conNumero(g->entradas[i], numero(g->entradas[i]).value_or(1) + 1);
                break;
            }
            default:
                break;
        }
    }
}

bool TServicios::DesinstalaArchivoInfo(const QString& aplicacion) {
    if (aplicacion.isEmpty() || m_ruta == QLatin1String(kFalso) ||
        !QFileInfo(aplicacion.trimmed()).isFile())
        return false;
    const std::vector<QString> origen = CargaArchivo(aplicacion);
    const sa::win::SidecarLock lock(sa::win::toStdString(m_ruta.trimmed()));
    Arbol arbol;
    LeeArbol(arbol, CargaArchivo(m_ruta), false);
    const bool resultado = DesinstalaArbol(origen, arbol);
    // Written back even when the result is false. DesinstalaArbol returns false only before it has
    // changed anything, so the stored entries stay the same.
    GrabaArchivo(arbol, m_ruta);
    return resultado;
}

// Follows the application's lines as far as the first share count it can lower, then returns.
// False means that a level needed by a line was not found; true may also mean that no shared entry
// was met and nothing changed.
bool TServicios::DesinstalaArbol(const std::vector<QString>& lineas, Arbol& arbol) {
    m_sistema = m_version = m_grupo = -1;
    // These flags, not the cursor, say whether a level was found, since a failed search can leave
    // the cursor on a real element.
    bool sistema = false;
    bool version = false;
    bool grupo = false;
    for (const QString& texto : lineas) {
        const std::optional<Linea> l = leeLinea(texto);
        if (!l || l->nivel < 0)
            continue;
        switch (l->nivel) {
            case 1:
                sistema = BuscaSistema(arbol, l->texto, Coincidencia::Exacta);
                version = grupo = false;
                if (!sistema)
                    return false;
                break;
            case 2:
                if (!sistema)
                    return false;
                version = BuscaVersion(arbol, l->texto, Coincidencia::Exacta);
                grupo = false;
                break;
            case 3:
                if (!version)
                    return false;
                grupo = BuscaGrupo(arbol, QString::fromLatin1(kAplicacion), Coincidencia::Exacta);
                break;
            case 4: {
                if (!grupo)
                    return false;
                const int i = BuscaEntrada(arbol, l->texto, Coincidencia::Exacta);
                if (i < 0)
                    break;
                QString& entrada = grupoActual(arbol)->entradas[i];
                if (!esCompartido(entrada))
                    break;
                // With "Compartido=2" one is left and the version stays; with "Compartido=1", or a
                // count that is not a number, none is left and the version is removed.
                const long long quedan = numero(entrada).value_or(1) - 1;
                entrada = conNumero(entrada, quedan);
                return quedan <= 0 ? EliminaVersion(arbol) : true;
            }
            default:
                break;
        }
    }
    return true;
}

// Removes the version with all its groups, and the system too when that was its last version. The
// cursor is reset because its indexes no longer name the same elements.
bool TServicios::EliminaVersion(Arbol& arbol) {
    if (m_sistema < 0 || m_version < 0)
        return true;
    auto& versiones = arbol[m_sistema].versiones;
    versiones.erase(versiones.begin() + m_version);
    if (versiones.empty())
        arbol.erase(arbol.begin() + m_sistema);
    m_sistema = m_version = m_grupo = -1;
    return true;
}

// ---------------------------------------------------------------------------
// Queries.

bool TServicios::DevuelveServicio(const unsigned char* consulta, unsigned char* respuesta) {
    // The query declares its size in its first four bytes; a size other than kTamano is refused
    // and respuesta stays untouched. The two records must not overlap, since the answer is zeroed
    // before the query's other fields are read.
    if (!consulta || tamano(consulta) != registro::kTamano)
        return false;
    const bool conArchivo = m_ruta != QLatin1String(kFalso);
    const QString palabra = leeCampo(consulta, registro::kConsulta);
    if (respuesta) {
        std::memset(respuesta, 0, registro::kTamano);
        poneCodigo(respuesta, kSinArchivo);
        if (!conArchivo)
            return false;
        try {
            if (palabra == QLatin1String("SERVICIOS"))
                return ConsultaServicios(consulta, respuesta);
            if (palabra.isEmpty())
                return ConsultaPropiedad(consulta, respuesta);
            if (palabra == QLatin1String(kAplicacion))
                return ConsultaAplicacion(consulta, respuesta);
        } catch (const sa::Error&) {
            // A file that cannot be read answers as one that is not there.
            std::memset(respuesta, 0, registro::kTamano);
            poneCodigo(respuesta, kSinArchivo);
        }
        return false;
    }
    // Without respuesta only the two interface questions are answered, by the return value alone.
    if (conArchivo &&
        (palabra == QLatin1String(kAceptoInterface) || palabra == QLatin1String(kTengoInterface)))
        return ConsultaInterfaces(consulta);
    return false;
}

// Answers a service only if the target version accepts the asker. paso writes a step's code
// whether or not the step worked: on failure it stands as the answer, on success a later step
// overwrites it. Each search depends on the cursor set by the ones before, so their order matters.
bool TServicios::ConsultaServicios(const unsigned char* consulta, unsigned char* respuesta) {
    using namespace registro;
    Arbol arbol;
    LeeArbol(arbol, CargaArchivo(m_ruta), true);
    const auto paso = [&](std::int32_t codigo, bool bien) {
        poneCodigo(respuesta, codigo);
        return bien;
    };
    const auto C = Coincidencia::Contiene;
    if (!paso(kSinSistema, BuscaSistema(arbol, leeCampo(consulta, kSistema), C)) ||
        !paso(kSinVersion, BuscaVersion(arbol, leeCampo(consulta, kVersion), C)) ||
        !paso(kSinGrupo, BuscaGrupo(arbol, QString::fromLatin1(kAceptoInterface), C)))
        return false;
    // An asker "ABC" with version "5" is looked up as "ABC5=" in the acceptance group. This must
    // come before the next BuscaGrupo, which moves the cursor to the group that the query names.
    const QString origen =
        (leeCampo(consulta, kSistemaOrigen) + leeCampo(consulta, kVersionOrigen) + u'=').trimmed();
    if (!paso(kSinInterfaz, BuscaEntrada(arbol, origen, C) >= 0) ||
        !paso(kSinGrupo, BuscaGrupo(arbol, leeCampo(consulta, kConsulta), C)))
        return false;
    poneCodigo(respuesta, kSinServicio);
    const int i = BuscaEntrada(arbol, leeCampo(consulta, kClave), C);
    if (i < 0 || !ExtraeServicio(respuesta, grupoActual(arbol)->entradas[i]))
        return false;
    poneCodigo(respuesta, kCodigoBien);
    return true;
}

// Splits the value at "@" into up to three fields: "X=a@b" fills the first two. Empty parts are
// skipped, so "X=a@@c" puts c in the second field, and parts after the third are dropped. Without
// "=" or "@" it returns false and the caller's kSinServicio stands.
bool TServicios::ExtraeServicio(unsigned char* respuesta, const QString& entrada) const {
    if (!entrada.contains(u'=') || !entrada.contains(u'@'))
        return false;
    const QStringList partes =
        entrada.mid(entrada.indexOf(u'=') + 1).split(u'@', Qt::SkipEmptyParts);
    const Campo campos[] = {registro::kServicio1, registro::kServicio2, registro::kServicio3};
    for (int i = 0; i < 3 && i < partes.size(); ++i)
        escribeCampo(respuesta, campos[i], partes[i]);
    poneCodigo(respuesta, kCodigoBien);
    return true;
}

// Gives one property of the application's group. The key in the query must contain "=", as the
// partial entry search requires; a key without it ends in kSinPropiedad.
bool TServicios::ConsultaAplicacion(const unsigned char* consulta, unsigned char* respuesta) {
    using namespace registro;
    Arbol arbol;
    LeeArbol(arbol, CargaArchivo(m_ruta), true);
    const auto paso = [&](std::int32_t codigo, bool bien) {
        poneCodigo(respuesta, codigo);
        return bien;
    };
    const auto C = Coincidencia::Contiene;
    if (!paso(kSinSistema, BuscaSistema(arbol, leeCampo(consulta, kSistema), C)) ||
        !paso(kSinVersion, BuscaVersion(arbol, leeCampo(consulta, kVersion), C)) ||
        !paso(kSinGrupo, BuscaGrupo(arbol, QString::fromLatin1(kAplicacion), C)))
        return false;
    const int i = BuscaEntrada(arbol, leeCampo(consulta, kClave), C);
    if (!paso(kSinPropiedad, i >= 0))
        return false;
    poneCodigo(respuesta, kCodigoBien);
    escribeCampo(respuesta, kValor, ObtenValor(arbol, i));
    return true;
}

// Fills the listed properties in one answer. One that the file lacks does not make the query fail:
// its field keeps the zeros that DevuelveServicio put there.
bool TServicios::ConsultaPropiedad(const unsigned char* consulta, unsigned char* respuesta) {
    using namespace registro;
    Arbol arbol;
    LeeArbol(arbol, CargaArchivo(m_ruta), true);
    const auto paso = [&](std::int32_t codigo, bool bien) {
        poneCodigo(respuesta, codigo);
        return bien;
    };
    const auto C = Coincidencia::Contiene;
    if (!paso(kSinSistema, BuscaSistema(arbol, leeCampo(consulta, kSistema), C)) ||
        !paso(kSinVersion, BuscaVersion(arbol, leeCampo(consulta, kVersion), C)) ||
        !paso(kSinGrupo, BuscaGrupo(arbol, QString::fromLatin1(kAplicacion), C)))
        return false;
    poneCodigo(respuesta, kCodigoBien);
    const struct {
        const char* clave;
        Campo campo;
    } propiedades[] = {
        {"Compartido=", kCompartido},
        {"ProductVersion=", kProductVersion},
        {"FileVersion=", kFileVersion},
        {"RutaExe=", kRutaExe},
        {"NombreVer=", kNombreVer},
        {"TipoInstalacion=", kTipoInstalacion},
        {"EntradaRegistro=", kEntradaRegistro},
        {"RutaLauncher=", kRutaLauncher},
    };
    for (const auto& p : propiedades) {
        const int i = BuscaEntrada(arbol, QString::fromLatin1(p.clave), C);
        if (i < 0)
            continue;
        const QString valor = ObtenValor(arbol, i);
        // The one property stored as a binary 16-bit number. It is clamped, not wrapped: 70000
        // gives 32767, and a text that is not a number gives 0.
        if (p.campo.offset == kCompartido.offset) {
            bool ok = false;
            const long long n = valor.trimmed().toLongLong(&ok);
            const auto v = static_cast<std::int16_t>(
                ok ? std::clamp<long long>(n, std::numeric_limits<std::int16_t>::min(),
                                           std::numeric_limits<std::int16_t>::max())
                   : 0);
            std::memcpy(respuesta + kCompartido.offset, &v, sizeof v);
        } else {
            escribeCampo(respuesta, p.campo, valor);
        }
    }
    return true;
}

// Looks from the other side than ConsultaServicios: the cursor goes to the asking system, whose
// interface group, named by the query word, must hold the target's system and version as a key.
bool TServicios::ConsultaInterfaces(const unsigned char* consulta) {
    using namespace registro;
    Arbol arbol;
    LeeArbol(arbol, CargaArchivo(m_ruta), true);
    const auto C = Coincidencia::Contiene;
    if (!BuscaSistema(arbol, leeCampo(consulta, kSistemaOrigen), C) ||
        !BuscaVersion(arbol, leeCampo(consulta, kVersionOrigen), C) ||
        !BuscaGrupo(arbol, leeCampo(consulta, kConsulta), C))
        return false;
    const QString buscada =
        (leeCampo(consulta, kSistema) + leeCampo(consulta, kVersion) + u'=').trimmed();
    return BuscaEntrada(arbol, buscada, C) >= 0;
}

}  // namespace sa::commonui
