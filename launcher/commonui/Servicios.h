#pragma once
// TServicios: the applications information file of the suite and the queries on it.
//
// The file ("Informacion de sistemas/aplicacionestolvane.inf" in the common-files
// folder) is Windows-1252 text with CR LF line ends: four header lines beginning with
// "::", then one node per line, a level digit followed by its text: "1" a system, "2"
// a version of the last system, "3" a group of the last version, "4" an entry
// ("key=value") of the last group. Lines holding "::" and empty lines are skipped when
// read; the header is written anew by every save. System, version and group names are
// kept in capitals, entries as read. The "APLICACION" group's "Compartido=" entry
// counts the installations that share a version.
//
// Merge and uninstall read the whole file, change the tree and write it back whole,
// under the sidecar lock of the file (win/FileLock.h) and with an atomic save, so two
// installations merging at once both count. A file that is there but cannot be read
// stops them before anything is written; a query on it answers code 8, as without it.
// They match systems, versions, groups and entry keys exactly: a system whose name
// merely contains another's is another system.
// Queries read the file unlocked (a save replaces it whole) and keep the suite's
// matching: the first name that contains the sought one, the first entry that contains
// the sought key. "Compartido=" is read as a whole number; a value that is not a
// number counts as 1 in merge and uninstall and as 0 in a query.
//
// Query and answer records are 1524 bytes (see the offsets below); the texts of a
// query are read within their fields, those of an answer are cut to leave their zero.
#include <QString>

#include <cstdint>
#include <vector>

namespace sa::commonui {

// Sizes and offsets of the query record strConsulta and the answer strRespuesta.
namespace registro {
constexpr std::int32_t kTamano = 1524;
struct Campo {
    int offset;
    int size;
};
constexpr Campo kSistemaOrigen{4, 20}, kVersionOrigen{24, 8}, kSistema{32, 20}, kVersion{52, 8},
    kConsulta{60, 40}, kClave{100, 1424};
constexpr Campo kMensaje{4, 40}, kCompartido{44, 2}, kProductVersion{46, 8}, kFileVersion{54, 8},
    kRutaExe{62, 261}, kNombreVer{323, 20}, kTipoInstalacion{343, 10}, kEntradaRegistro{353, 261},
    kRutaLauncher{614, 261}, kServicio1{875, 261}, kServicio2{1136, 40}, kServicio3{1176, 80},
    kValor{1260, 261};
}  // namespace registro

// The outcome codes of a query.
enum Codigo : std::int32_t {
    kCodigoBien = 0,
    kSinSistema = 2,
    kSinVersion = 3,
    kSinGrupo = 4,
    kSinServicio = 5,
    kSinInterfaz = 6,
    kSinPropiedad = 7,
    kSinArchivo = 8,
};

class TServicios {
public:
    // The information file of the common-files folder, or "falso" when not found.
    TServicios();
    // Another file, for tests and for callers that name their own.
    explicit TServicios(const QString& ruta);

    const QString& ruta() const { return m_ruta; }

    void MezclaArchivoInfo(const QString& aplicacion, const QString& archivoInfo);
    bool DesinstalaArchivoInfo(const QString& aplicacion);
    bool DevuelveServicio(const unsigned char* consulta, unsigned char* respuesta);

    struct Grupo {
        QString nombre;
        std::vector<QString> entradas;
    };
    struct Version {
        QString nombre;
        std::vector<Grupo> grupos;
    };
    struct Sistema {
        QString nombre;
        std::vector<Version> versiones;
    };
    using Arbol = std::vector<Sistema>;

    // The file's lines (Windows-1252 decoded, without line ends); none when missing.
    // A file that is there and cannot be read throws sa::Error.
    static std::vector<QString> CargaArchivo(const QString& archivo);
    // The bytes GrabaArchivo writes for a tree.
    static QByteArray Texto(const Arbol& arbol);

private:
    enum class Coincidencia { Exacta, Contiene };

    void LeeArbol(Arbol& arbol, const std::vector<QString>& lineas, bool paraEnNoDigito);
    void GrabaArchivo(const Arbol& arbol, const QString& archivo);
    void MezclaArbol(const std::vector<QString>& lineas, Arbol& arbol);
    bool DesinstalaArbol(const std::vector<QString>& lineas, Arbol& arbol);
    bool EliminaVersion(Arbol& arbol);

    bool BuscaSistema(const Arbol& arbol, const QString& nombre, Coincidencia c);
    bool BuscaVersion(const Arbol& arbol, const QString& nombre, Coincidencia c);
    bool BuscaGrupo(const Arbol& arbol, const QString& nombre, Coincidencia c);
    int BuscaEntrada(const Arbol& arbol, const QString& texto, Coincidencia c) const;
    void AgregaSistema(Arbol& arbol, const QString& nombre);
    void AgregaVersion(Arbol& arbol, const QString& nombre);
    void AgregaGrupo(Arbol& arbol, const QString& nombre);
    void AgregaEntrada(Arbol& arbol, const QString& texto);
    QString ObtenValor(const Arbol& arbol, int indice) const;

    Version* versionActual(Arbol& arbol) const;
    Grupo* grupoActual(Arbol& arbol) const;
    const Grupo* grupoActual(const Arbol& arbol) const;

    bool ConsultaServicios(const unsigned char* consulta, unsigned char* respuesta);
    bool ConsultaAplicacion(const unsigned char* consulta, unsigned char* respuesta);
    bool ConsultaPropiedad(const unsigned char* consulta, unsigned char* respuesta);
    bool ConsultaInterfaces(const unsigned char* consulta);
    bool ExtraeServicio(unsigned char* respuesta, const QString& entrada) const;

    QString m_ruta;
    int m_sistema = -1;
    int m_version = -1;
    int m_grupo = -1;
};

}  // namespace sa::commonui
