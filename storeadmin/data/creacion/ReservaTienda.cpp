/*
 * Prepares the folder and number a store needs before its creation, and checks what the wizard's
 * pages hold. A new store gets both from ReservaTienda, which works under the lock of the CONTROL
 * row. A store translated from version 1.0 keeps its number: PreparaCarpetaTraduccion builds its
 * new folder, moving the old one aside when both would share a path. DeshaceCarpetaTraduccion and
 * DevuelveTienda10 put the old folder back. The checks throw TiendaNuevaError with the field at
 * fault.
 */
#include "creacion/ReservaTienda.h"

#include "interfaz/Interfaz.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/TableDb.h"
#include "win/Cp1252.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <thread>

namespace sa::storeadmin {

using tabledb::Table;

namespace {

const char* const kTextos[] = {"asunto.txt",        "body.txt",         "cambiotexto.html",
                               "confirmtexto.html", "correotexto.html", "EsqQSomos.html",
                               "EsqServicios.html", "mensaje.html",     "olvidotexto.html",
                               "subject.txt",       "txtCorreo.txt"};
const char* const kTextos10[] = {"asunto.html", "txtCorreo.html", "subject.html", "body.html"};

// Puts the CONTROL row in edit, trying again while another station holds it.
void editaControl(Table& control) {
    // The first try is not counted as a retry: a limit of 3 would allow four tries with three
    // waits of 100 ms between them. On return the row is in edit, or a new one is being appended
    // when the table is empty, and the caller must post or cancel it.
    for (int intento = 0;; ++intento) {
        try {
            if (control.first())
                control.edit();
            else
                control.append();
            return;
        } catch (const tabledb::RecordLockedError&) {
            if (intento >= kReintentosControl)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

}  // namespace

TiendaReservada ReservaTienda(TdtmPrincipal& principal, const QString& plantilla) {
    Table& control = principal.tblControl();
    if (!control.isOpen())
        control.open();
    // The row is taken before the counter is read and kept until the post, so two stations cannot
    // reserve the same number.
    editaControl(control);
    TiendaReservada r;
    bool creada = false;
    try {
        const QString tiendas = principal.CarpetaRegistro();
        int n = static_cast<int>(control.field(QStringLiteral("CONTROLTIENDA")).asInteger());
        // Captures n by reference, so each call gives the folder of the number being tried at that
        // moment.
        auto carpeta = [&] {
            return sa::win::normalizedPath(
                QDir(tiendas).filePath(QStringLiteral("Tienda%1").arg(n)));
        };
        // The counter is only a starting point. With CONTROLTIENDA 5, a folder Tienda5 on disk and
        // a store 6 in the registry, n ends at 7 and the counter is saved as 8.
        while (QFileInfo::exists(carpeta()) || principal.BuscaTienda(n))
            ++n;
        r.numero = n;
        r.carpeta = carpeta();
        principal.CreaDirectoriosTienda(r.carpeta);
        // From here on the folder is this call's own work, so the handler below may delete it.
        creada = true;
        const QDir programa(principal.CarpetaPrograma());
        principal.CopiaDirectorio(programa.filePath(QStringLiteral("Imagenes")),
                                  QDir(r.carpeta).filePath(QStringLiteral("Imagenes")));
        if (!plantilla.isEmpty())
            CopiaTextosQuienesSomos(
                programa.filePath(QStringLiteral("Plantillas/") + plantilla),
                QDir(r.carpeta).filePath(QStringLiteral("Plantillas/QuienesSomos")), false);
        // The counter advances last, so a failure in the copies above leaves it unchanged and the
        // same number can be tried again.
        control.setValue(QStringLiteral("CONTROLTIENDA"), n + 1);
        control.post();
    } catch (...) {
        // Cancelling gives up the edit on the shared row, which other stations may be waiting for.
        control.cancel();
        if (creada)
            principal.BorraDirectorio(r.carpeta);
        throw;
    }
    return r;
}

// Copies a fixed set of text files by name. One missing from the source is skipped and any copy
// already in the destination stays; a copy that fails stops the rest with an error.
void CopiaTextosQuienesSomos(const QString& origen, const QString& destino, bool traduccion) {
    if (!QDir().mkpath(destino))
        throw TiendaNuevaError(QStringLiteral("No puedo crear el directorio ") + destino);
    auto copia = [&](const char* nombre) {
        const QString de = QDir(origen).filePath(QString::fromLatin1(nombre));
        const QString a = QDir(destino).filePath(QString::fromLatin1(nombre));
        if (!QFileInfo::exists(de))
            return;
        // QFile::copy refuses to overwrite, so the old file has to go first.
        QFile::remove(a);
        if (!QFile::copy(de, a))
            throw TiendaNuevaError(QStringLiteral("No se pudo copiar ") + de);
    };
    for (const char* t : kTextos)
        copia(t);
    if (traduccion)
        for (const char* t : kTextos10)
            copia(t);
}

// Returns one "<number>.- <name>" item per currency, or just the first record when `multimoneda`
// is false. If the file does not open the list is empty without a warning; an InterfazError warns
// and returns the items read so far.
QStringList ListaMonedasVaro(TInterfaz& interfaz, bool multimoneda) {
    QStringList lista;
    try {
        interfaz.CierraArchivo();
        interfaz.setArchivo(9);
        if (interfaz.AbreArchivo()) {
            do {
                // Takes exactly 22 bytes, NULs included: 2 for the number and 20 for the name, in
                // Windows-1252. Turning NULs into spaces lets trimmed() drop the padding, so "1",
                // NUL, "Pesos" and NULs become "1.- Pesos".
                std::string registro(interfaz.LeeRegistro(), 22);
                std::replace(registro.begin(), registro.end(), '\0', ' ');
                lista << QString::fromStdString(sa::win::cp1252::toUtf8(registro.substr(0, 2)))
                                 .trimmed() +
                             QStringLiteral(".- ") +
                             QString::fromStdString(sa::win::cp1252::toUtf8(registro.substr(2, 20)))
                                 .trimmed();
            } while (multimoneda && interfaz.Siguiente());
        }
        interfaz.CierraArchivo();
    } catch (const InterfazError&) {
        interfaz.CierraArchivo();
        ui::showWarning(QStringLiteral("No existen registros en el catálogo de monedas"));
    }
    return lista;
}

void VerificaRutasVaro(const QString& dirExeVaro, const QString& dirBdVaro) {
    const bool sinDatos = dirBdVaro.trimmed().isEmpty();
    using C = CampoNuevaTienda;
    // The order decides which field is blamed: a program path without a data path points at
    // DirBdVaro, and both blank points at DirExeVaro. A data folder that exists passes even when
    // the program path is blank.
    if (sinDatos && !dirExeVaro.trimmed().isEmpty())
        throw TiendaNuevaError(
            QStringLiteral("Favor de proporcionar la ruta donde se encuentran\rlos datos de la "
                           "empresa seleccionada"),
            C::DirBdVaro);
    if (sinDatos)
        throw TiendaNuevaError(QStringLiteral("Favor de proporcionar la ruta de TOLVANE-VARO."),
                               C::DirExeVaro);
    if (!QFileInfo(dirBdVaro).isDir())
        throw TiendaNuevaError(
            QStringLiteral("Favor de verificar la ruta donde se encuentran\rlos datos de la "
                           "empresa seleccionada"),
            C::DirBdVaro);
}

// Stops at the first field that fails, in the order name, mail, line of business, affiliate key.
void VerificaDatosTienda(const QString& nombre, const QString& correo, const QString& giro,
                         const QString& afiliado, bool traduccion, Table& tiendas) {
    using C = CampoNuevaTienda;
    if (nombre.trimmed().isEmpty())
        throw TiendaNuevaError(QStringLiteral("Favor de proporcionar el nombre de la tienda"),
                               C::Nombre);
    if (correo.trimmed().isEmpty() || !correo.contains(u'@'))
        throw TiendaNuevaError(
            QStringLiteral("Favor de proporcionar su dirección de correo electrónico"), C::Correo);
    if (giro.trimmed().isEmpty())
        throw TiendaNuevaError(QStringLiteral("Favor de proporcionar el giro de la tienda"),
                               C::Giro);
    // An affiliate key is optional, and a translated store is already in the registry, where its
    // own row would match.
    if (traduccion || afiliado.isEmpty())
        return;
    // Upper and lower case count as equal, so "ab12" clashes with "AB12". The scan moves the
    // table's cursor, so a caller that needs a given row must find it again.
    for (bool hay = tiendas.first(); hay; hay = tiendas.next())
        if (tiendas.field(QStringLiteral("CVE_ASOCIADO"))
                .asString()
                .compare(afiliado, Qt::CaseInsensitive) == 0)
            throw TiendaNuevaError(QStringLiteral("Favor de proporcionar otra clave de afiliado."),
                                   C::Afiliado);
}

namespace {

// Canonical paths see through symbolic links but come back empty for a path that does not exist;
// then the cleaned texts are compared, so "/a/./b" still equals "/a/b".
bool mismaCarpeta(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

QString carpetaNueva(TdtmPrincipal& principal, int numero) {
    return sa::win::normalizedPath(
        QDir(principal.CarpetaPrograma()).filePath(QStringLiteral("Tiendas/Tienda%1").arg(numero)));
}

}  // namespace

// With no folder set for version 1.0 the program folder is used, and the old and new folders of a
// store are then the same one.
QString Carpeta10(TdtmPrincipal& principal) {
    const QString carpeta = StoreAdminIni(principal.CarpetaPrograma()).Ventas10().trimmed();
    return carpeta.isEmpty() ? principal.CarpetaPrograma() : carpeta;
}

QString CarpetaTienda10(TdtmPrincipal& principal, int numero) {
    return sa::win::normalizedPath(
        QDir(Carpeta10(principal)).filePath(QStringLiteral("Tiendas/Tienda%1").arg(numero)));
}

bool EsTiendaPorTraducir(TdtmPrincipal& principal, int numero) {
    if (!principal.BuscaTienda(numero))
        return false;
    Table& t = principal.tblTienda();
    // Registries without the TRADUCIDO field have nothing to translate, and an empty value does
    // not count as pending: only "0" does.
    return t.hasField(QStringLiteral("TRADUCIDO")) &&
           t.field(QStringLiteral("TRADUCIDO")).asString().trimmed() == QStringLiteral("0");
}

// Builds the new folder from the 1.0 one, which is only read from when it lies elsewhere. When
// both are Tienda3, the old one is renamed to Tienda3 plus kSufijoApartada10 and `tienda10` points
// there, so later steps read from the right place.
CarpetaTraduccion PreparaCarpetaTraduccion(TdtmPrincipal& principal, int numero) {
    CarpetaTraduccion r;
    r.numero = numero;
    r.carpeta = carpetaNueva(principal, numero);
    r.tienda10 = CarpetaTienda10(principal, numero);
    const QString aparte = r.carpeta + QLatin1String(kSufijoApartada10);
    if (mismaCarpeta(r.carpeta, r.tienda10)) {
        r.apartada = true;
        // A translation that ended before putting it back left the 1.0 store aside
        // already; what is in the new folder then is that translation's.
        if (!QFileInfo::exists(aparte) && !QDir().rename(r.carpeta, aparte))
            throw PrincipalError(QStringLiteral("No se pudo renombrar ") + r.carpeta);
        r.tienda10 = aparte;
    }
    try {
        // Whatever is still under the new name is discarded here; the 1.0 store is elsewhere or
        // already aside by now.
        if (QFileInfo::exists(r.carpeta))
            principal.BorraDirectorio(r.carpeta);
        principal.CreaDirectoriosTienda(r.carpeta);
        const QString imagenes = QDir(r.tienda10).filePath(QStringLiteral("Imagenes"));
        if (QFileInfo(imagenes).isDir())
            principal.CopiaDirectorio(imagenes,
                                      QDir(r.carpeta).filePath(QStringLiteral("Imagenes")));
        CopiaTextosQuienesSomos(QDir(r.tienda10).filePath(QStringLiteral("Plantillas")),
                                QDir(r.carpeta).filePath(QStringLiteral("Plantillas/QuienesSomos")),
                                true);
    } catch (...) {
        // Clears the partial folder and puts the 1.0 store back under its name before the original
        // error goes on.
        DeshaceCarpetaTraduccion(principal, r);
        throw;
    }
    return r;
}

void DeshaceCarpetaTraduccion(TdtmPrincipal& principal, const CarpetaTraduccion& c) {
    if (c.carpeta.isEmpty())
        return;
    // The new folder must go before the rename, as both use the same name. If it is still there
    // afterwards, the 1.0 store stays aside untouched.
    if (QFileInfo::exists(c.carpeta))
        principal.BorraDirectorio(c.carpeta);
    if (c.apartada && !QFileInfo::exists(c.carpeta) && QFileInfo::exists(c.tienda10))
        QDir().rename(c.tienda10, c.carpeta);
}

// Returns a store to its 1.0 state: its folder gets its name back and its row points to it again.
// Unlike DeshaceCarpetaTraduccion it deletes nothing, so the new folder must already be gone for
// the rename to happen. Without a row in the registry only the folder is handled.
void DevuelveTienda10(TdtmPrincipal& principal, int numero) {
    const QString nueva = carpetaNueva(principal, numero);
    const QString aparte = nueva + QLatin1String(kSufijoApartada10);
    if (QFileInfo::exists(aparte) && !QFileInfo::exists(nueva))
        QDir().rename(aparte, nueva);
    if (!principal.BuscaTienda(numero))
        return;
    Table& t = principal.tblTienda();
    t.edit();
    // The path is worked out again from the settings, so it is right both for a folder just
    // renamed back and for one that never moved.
    t.setValue(QStringLiteral("DIR_LOCAL"), CarpetaTienda10(principal, numero));
    principal.GrabaTienda();
}

}  // namespace sa::storeadmin
