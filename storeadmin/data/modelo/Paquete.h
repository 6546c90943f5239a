#pragma once
// The store model package `TModelo.pqt`: one file beside the programs that carries
// ready-made files for a new or damaged store (at least the table CONSECUTIVOS).
// StoreAdmin unpacks it into a store folder when it creates a store and when a store
// lacks CONSECUTIVOS at opening. Nothing in StoreAdmin writes a package: TPaquete
// opens it read-only and never rewrites it (the installation builder writes it with
// the header and directory writers below).
//
// Layout (little-endian, offsets from the start of the file):
//    0   1  major version (1)           11   4  directory offset
//    1   1  minor version (5)           15   4  entry count (its low 16 bits count)
//    2   1  build (21)                  19  50  reserved, zeros
//    3   8  creation time: a double,    69  24  "X" 24 times
//           days since 1899-12-30 with  93   4  check value (CRC-32)
//           the time of day as fraction 97      the files, whole and uncompressed
// and at the directory offset `count` entries of 266 bytes: the file name (256 bytes,
// zero-padded, no folder), a reserved 16-bit word (0), the offset of the file's bytes
// and their size (32 bits each).
//
// The check value is the CRC-32 (Crc32.h) of the whole file with its own four bytes
// read as zeros. A package is accepted only when its version is 1.5.21, its check
// value matches, and its directory and every entry lie inside the file; anything else
// is refused before a byte is unpacked.
//
// Entries. An entry named "<table>.DAT" (any case) is a one-table export of the table
// database: unpacking imports it into the folder's database when that table is
// missing there and never replaces a table that exists; the folder's database must
// exist (unpacking never creates one). "<table>.IDX" and "<table>.BLB" (the index and
// blob files that went with a table file) are carried by the export already: nothing is
// written for them. Any other entry is written as the file of that name in the folder,
// replacing a file there whole (atomically), except the database's own files: a
// package holding an entry named "tablas.sqlite" or "tablas.locks" (any case, also
// followed by "-" and a suffix, as SQLite's "-wal", "-shm" and "-journal") would
// replace the live database or its lock sidecar under other stations, and is refused
// whole, as is one with a folder in an entry name, before anything is written.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include "error/Error.h"

#include <stdexcept>
#include <vector>

namespace sa::tabledb {
class Session;
}

namespace sa::modelo {

inline constexpr const char* kNombrePaquete = "TModelo.pqt";
inline constexpr std::uint8_t kVersionMayor = 1;
inline constexpr std::uint8_t kVersionMenor = 5;
inline constexpr std::uint8_t kCompilacion = 21;
inline constexpr int kTamEncabezado = 97;
inline constexpr int kPosicionCrc = 93;
inline constexpr int kTamArchivo = 266;
inline constexpr int kTamNombre = 256;

// A package that cannot be read; the text is the message the user sees.
class PaqueteError : public sa::UserError {
public:
    explicit PaqueteError(const QString& mensaje) : sa::UserError(mensaje.toStdString()) {}
    QString Mensaje() const { return QString::fromStdString(what()); }
};

// Day-number doubles: days since 1899-12-30, the time of day as the fraction.
double DiasDeFecha(const QDateTime& fecha);
QDateTime FechaDeDias(double dias);

struct TPaqEncabezado {
    std::uint8_t mayor = kVersionMayor;
    std::uint8_t menor = kVersionMenor;
    std::uint8_t compilacion = kCompilacion;
    double creacion = 0;
    std::uint32_t posicionDirectorio = 0;
    std::uint32_t cuenta = 0;
    QByteArray reservado = QByteArray(50, '\0');
    QByteArray relleno = QByteArray(24, 'X');
    std::uint32_t crc = 0;

    // A new header: version 1.5.21, the given creation time, offset and count 0.
    static TPaqEncabezado Nuevo(const QDateTime& creacion);
    // The header from the first 97 bytes of `bytes`, which must hold them.
    static TPaqEncabezado Lee(const QByteArray& bytes);
    QByteArray Escribe() const;
    bool EsVersionActual() const;
    // The entries the directory holds (the low 16 bits of the count).
    int Entradas() const { return static_cast<int>(cuenta & 0xFFFFu); }
};

struct TPaqArchivo {
    QByteArray nombre = QByteArray(kTamNombre, '\0');
    std::uint16_t reservado = 0;
    std::uint32_t posicion = 0;
    std::uint32_t tamano = 0;

    // An entry; the name (UTF-8) must fit in 255 bytes.
    static TPaqArchivo Nuevo(const QString& nombre, std::uint32_t posicion, std::uint32_t tamano);
    static TPaqArchivo Lee(const char* bytes);  // 266 bytes
    QByteArray Escribe() const;
    // The name: the bytes up to the first zero.
    QString Nombre() const;
};

class TPaqDirectorio {
public:
    int Cuenta() const { return static_cast<int>(m_archivos.size()); }
    const TPaqArchivo& Archivo(int indice) const { return m_archivos.at(indice); }
    void Agrega(const TPaqArchivo& archivo) { m_archivos.push_back(archivo); }
    // Reads `cuenta` entries at `posicion` of the package's bytes, which must hold them.
    void Lee(const QByteArray& paquete, qint64 posicion, int cuenta);
    // Every entry in list order.
    QByteArray Escribe() const;

private:
    std::vector<TPaqArchivo> m_archivos;
};

// The check value of a whole package (its bytes 93-96 read as zeros).
std::uint32_t CrcDelPaquete(const QByteArray& paquete);

class TPaquete {
public:
    // Opens and checks the package file read-only; throws PaqueteError ("Version
    // Invalida del Paquete. ..." for another version, "El paquete ... está dañado." for
    // a wrong check value or a directory outside the file, "No se pudo abrir el
    // archivo ..." when it cannot be read).
    explicit TPaquete(const QString& archivo);

    const QString& Archivo() const { return m_archivo; }
    const TPaqEncabezado& Encabezado() const { return m_encabezado; }
    int Cuenta() const { return m_directorio.Cuenta(); }
    const TPaqArchivo& Entrada(int indice) const { return m_directorio.Archivo(indice); }
    QString Nombre(int indice) const { return Entrada(indice).Nombre(); }
    QByteArray Contenido(int indice) const;

    // Writes the entry's bytes as the file `destino`, replacing it whole.
    void Extrae(int indice, const QString& destino) const;

    // Unpacks every entry, first to last, into `carpeta` (see above); the tables go
    // into the folder's database through `sesion`. Returns the names of the tables
    // imported. Throws PaqueteError, before anything is written, for an entry name with a
    // folder in it or naming the database's own files, and the table database's errors
    // (a folder without a database) as they come.
    QStringList Desempaca(const QString& carpeta, tabledb::Session& sesion) const;

private:
    QString m_archivo;
    QByteArray m_bytes;
    TPaqEncabezado m_encabezado;
    TPaqDirectorio m_directorio;
};

}  // namespace sa::modelo
