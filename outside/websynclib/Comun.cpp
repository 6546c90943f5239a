#include "websynclib/Comun.h"

#include "win/WinPaths.h"

#include <QDir>

#include <atomic>

namespace sa::websynclib {
namespace {

std::atomic<PuntoDeEscritura> g_punto{nullptr};

}  // namespace

void setPuntoDeEscritura(PuntoDeEscritura punto) {
    g_punto.store(punto);
}

void puntoDeEscritura(const char* punto) {
    if (PuntoDeEscritura p = g_punto.load())
        p(punto);
}

QString rutaLocal(const QString& ruta) {
    std::string slashes = win::toSlashes(ruta.trimmed().toStdString());
    if (slashes.empty())
        return QString();
    slashes = win::withoutTrailingSlash(slashes);
    return QString::fromStdString(win::resolveNoCase(slashes).string());
}

QString subcarpeta(const QString& carpeta, const QString& nombre) {
    return rutaLocal(QDir(carpeta).filePath(nombre));
}

std::unique_ptr<webstore::WebStore> abreWebSinAviso(const Credenciales& c) {
    const QString carpeta = rutaLocal(c.servidor);
    // The server setting names the web store's folder; anything else (a host name, a
    // path relative to wherever the caller happens to run) reaches no web store.
    if (!QDir::isAbsolutePath(carpeta))
        throw webstore::WebStoreError(
            QStringLiteral("No hay comunicación con el servidor %1").arg(c.servidor));
    return std::make_unique<webstore::WebStore>(carpeta);
}

std::unique_ptr<webstore::WebStore> abreWeb(const Credenciales& c, Progreso& progreso) {
    progreso.memo(QStringLiteral("Conectando con la tienda virtual %1").arg(c.servidor));
    return abreWebSinAviso(c);
}

void autentica(webstore::WebStore& web, const Credenciales& c, const QString& nueva,
               Progreso& progreso) {
    if (!webstore::WebStore::claveValida(c.clave))
        throw webstore::WebStoreError(QStringLiteral("La clave del afiliado no es válida."));
    if (!web.existeAfiliado(c.clave))
        throw webstore::WebStoreError(
            QStringLiteral("La clave de afiliado %1 no existe en la tienda virtual").arg(c.clave));
    if (web.contrasenaCorrecta(c.clave, c.contrasena) ||
        (!nueva.isEmpty() && web.contrasenaCorrecta(c.clave, nueva)))
        return;
    progreso.memo(QStringLiteral("La tienda virtual rechazó la contraseña de transmisión"));
    if (progreso.puedePedirContrasena()) {
        QString clave = c.clave;
        QString contrasena;
        if (!progreso.pideContrasena(0, false, clave, contrasena))
            throw CanceladoError();
        if (clave == c.clave && web.contrasenaCorrecta(clave, contrasena))
            return;
    }
    throw webstore::WebStoreError(QStringLiteral("La contraseña de transmisión es incorrecta"));
}

bool campoTransmitible(tabledb::FieldType tipo) {
    return !tabledb::isBinaryType(tipo);
}

QString textoDeCampo(const tabledb::Field& campo) {
    using tabledb::FieldType;
    if (campo.isNull())
        return QString();
    switch (campo.type()) {
        case FieldType::Boolean:
            return campo.asBoolean() ? QStringLiteral("1") : QStringLiteral("0");
        case FieldType::Currency:
        case FieldType::BCD:
            return campo.asCurrency().toString();
        case FieldType::Float:
            return QString::number(campo.asFloat(), 'g', 17);
        case FieldType::Date:
            return campo.asDate().toString(Qt::ISODate);
        case FieldType::Time:
            return campo.asTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        case FieldType::DateTime: {
            // Reading a local date and time asks the system's time zone (a look at its
            // file for every value) and writing it by format is slow, while a change
            // log holds runs of the same time: the text last converted is remembered,
            // with what the field held, and the same stored text gives the same text.
            thread_local QString ultimoGuardado;
            thread_local QString ultimoTexto;
            const QString guardado = campo.asString();
            if (ultimoTexto.isNull() || guardado != ultimoGuardado) {
                ultimoTexto =
                    campo.asDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
                ultimoGuardado = guardado;
            }
            return ultimoTexto;
        }
        default:
            if (tabledb::isIntegerType(campo.type()) || campo.type() == FieldType::AutoInc)
                return QString::number(campo.asInteger());
            return campo.asString();
    }
}

void ponCampo(tabledb::Field campo, const QString& texto) {
    using tabledb::FieldType;
    if (texto.isEmpty()) {
        campo.clear();
        return;
    }
    switch (campo.type()) {
        case FieldType::Boolean:
            campo.setBoolean(texto == u"1" || texto.compare(u"true", Qt::CaseInsensitive) == 0);
            return;
        case FieldType::Currency:
        case FieldType::BCD: {
            std::optional<tabledb::Currency> c = tabledb::Currency::parse(texto);
            if (!c)
                throw sa::Error("not an amount for " + campo.name().toStdString() + ": " +
                                texto.toStdString());
            campo.setCurrency(*c);
            return;
        }
        case FieldType::Date:
            campo.setDate(QDate::fromString(texto.left(10), Qt::ISODate));
            return;
        case FieldType::DateTime: {
            // Reading a date and time by format is slow, and the rows of one package
            // mostly carry the same few times (a change log's entries are written in
            // runs): the last text read is remembered.
            thread_local QString ultimoTexto;
            thread_local QDateTime ultimo;
            if (texto != ultimoTexto) {
                QDateTime t =
                    QDateTime::fromString(texto, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
                if (!t.isValid())
                    t = QDateTime::fromString(texto, Qt::ISODate);
                ultimo = t;
                ultimoTexto = texto;
            }
            campo.setDateTime(ultimo);
            return;
        }
        default:
            campo.setValue(texto);
    }
}

QVariant valorDeClave(tabledb::FieldType tipo, const QString& texto) {
    if (tabledb::isIntegerType(tipo) || tipo == tabledb::FieldType::AutoInc)
        return QVariant::fromValue<qlonglong>(texto.trimmed().toLongLong());
    return texto;
}

}  // namespace sa::websynclib
