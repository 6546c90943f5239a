#include "dbtranslate/TraduccionDatos.h"

#include "dbtranslate/Definiciones.h"
#include "dbtranslate/TablaParadox.h"

#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/TableDb.h"
#include "win/IniFile.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>

#include <algorithm>
#include <optional>

#include <cmath>

namespace sa::dbtranslate {
namespace {

using tabledb::Database;
using tabledb::Session;
using tabledb::Table;
using tabledb::Transaction;

// Rows per transaction while copying: short write transactions for other stations.
constexpr int kLote = 200;

QString conSeparador(const QString& carpeta) {
    return carpeta.endsWith(u'/') ? carpeta : carpeta + u'/';
}

// The files of the old format that belong to table `base` (its data, blobs, indexes,
// validity checks and the like), in any case.
bool esArchivoDeTabla(const QFileInfo& f, const QString& base) {
    static const QRegularExpression extensiones(
        QStringLiteral("^(db|mb|px|val|tv|fam|[xy][0-9a-f]{2}|[xy]g[0-9a-f])$"),
        QRegularExpression::CaseInsensitiveOption);
    return f.completeBaseName().compare(base, Qt::CaseInsensitive) == 0 &&
           extensiones.match(f.suffix()).hasMatch();
}

bool tieneCampo(const tabledb::TableDef& def, const QString& campo) {
    return std::any_of(def.fields.cbegin(), def.fields.cend(), [&](const tabledb::FieldDef& f) {
        return f.name.compare(campo, Qt::CaseInsensitive) == 0;
    });
}

QString nombreAparte(Database& base, const QString& tabla) {
    QString nombre = tabla + QString::fromLatin1(kSufijoAparte);
    for (int n = 2; base.tableExists(nombre); ++n)
        nombre = tabla + QString::fromLatin1(kSufijoAparte) + QString::number(n);
    return nombre;
}

}  // namespace

TraduccionDatos::TraduccionDatos(const QString& carpetaPrograma, AvisosTraduccion& avisos)
    : m_programa(sa::win::withoutTrailingSlashQ(sa::win::normalizedPath(carpetaPrograma))),
      m_avisos(avisos) {}

void TraduccionDatos::antes(const QString& paso) {
    if (m_antes)
        m_antes(paso);
}

bool TraduccionDatos::Inicia() {
    m_traducidos.clear();
    try {
        const QString programa = conSeparador(m_programa);
        m_avisos.Registra(QStringLiteral("Traduciendo el directorio: ") + programa);
        TraduceDirectorio(m_programa);
        m_avisos.Registra(QStringLiteral("Traduciendo el directorio: ") + programa +
                          QStringLiteral("Tiendas"));
        TraduceDirectorio(programa + QStringLiteral("Tiendas"));
        m_avisos.Registra(QString());
        ActualizaArchivosIni();
        m_avisos.Registra(QString());
        m_avisos.Registra(QString());
        m_avisos.Registra(QStringLiteral("----- Inicia traducción de tiendas -----"));

        const QString registro = sa::win::resolvedNoCase(programa + QStringLiteral("Tiendas"));
        Session sesion(QStringLiteral("TraduceTiendas"));
        std::optional<Database> base;
        if (QFileInfo(QDir(registro).filePath(QString::fromLatin1(Database::kFileName))).isFile())
            base.emplace(sesion, registro);
        if (!base || !base->tableExists(QStringLiteral("Tiendas"))) {
            m_avisos.Registra(
                QStringLiteral("Traducción abortada: No existe la tabla Tiendas.dat"));
            return false;
        }
        sa::win::IniFile dbTranslate(sa::win::toStdString(
            sa::win::resolvedNoCase(programa + QStringLiteral("DbTranslate.ini"))));
        const QString servidor =
            QString::fromStdString(dbTranslate.readString("configuracion", "SERVIDOR", ""));
        {
            Table tiendas(*base, QStringLiteral("Tiendas"));
            tiendas.open();
            for (tiendas.first(); !tiendas.eof(); tiendas.next()) {
                m_avisos.Registra(QStringLiteral("Traduciendo tienda: ") +
                                  tiendas.field(QStringLiteral("NOMBRE_TIENDA")).asString());
                antes(QStringLiteral("servidor ") +
                      tiendas.field(QStringLiteral("CVE_TIENDA")).asString());
                ActualizaServidores(tiendas, servidor);
                const QString local = sa::win::withoutTrailingSlashQ(
                    sa::win::normalizedPath(tiendas.field(QStringLiteral("DIR_LOCAL")).asString()));
                for (const QString& carpeta : {local, local + QStringLiteral("/Envio"),
                                               local + QStringLiteral("/PaqEntrante")}) {
                    m_avisos.Registra(QStringLiteral("    Traduciendo el directorio: ") + carpeta);
                    if (!local.isEmpty())
                        TraduceDirectorio(carpeta);
                }
                m_avisos.Registra(QString());
            }
            tiendas.close();
        }
        marcaMigrados();
        m_exito = true;
        m_avisos.Registra(QString::fromUtf8(kTextoExito));
        sa::ui::showInformation(QString::fromUtf8(kTextoExito));
        return true;
    } catch (const std::exception& e) {
        m_avisos.Estado(QString());
        m_avisos.Avance(0, false);
        // Our own and the engine's texts are English: the log and the box show the
        // user's text, the detail goes to the error stream.
        qWarning("TraduceDatos: %s", e.what());
        m_avisos.Registra(sa::ui::boxText(e));
        sa::ui::showError(sa::ui::boxText(e));
        return false;
    }
}

void TraduccionDatos::TraduceDirectorio(const QString& carpetaDada) {
    const QString carpeta = sa::win::resolvedNoCase(carpetaDada);
    if (!QFileInfo(carpeta).isDir()) {
        m_avisos.Registra(QStringLiteral("No existe el directorio: ") + carpetaDada);
        return;
    }
    borraArchivosBloqueo(carpeta);
    const QStringList tablas = TablaParadox::tablasDeCarpeta(carpeta);
    if (tablas.isEmpty())
        return;
    Session sesion(QStringLiteral("Traduccion"));
    Database base(sesion, carpeta, Database::Mode::OpenOrCreate);
    for (const QString& archivo : tablas)
        traduceTabla(base, carpeta, archivo.trimmed());
}

void TraduccionDatos::traduceTabla(Database& base, const QString& carpeta, const QString& archivo) {
    m_avisos.Registra(QStringLiteral("\tIniciando traducción de la tabla ") + archivo +
                      QStringLiteral("..."));
    m_avisos.Estado(QStringLiteral(" Traduciendo la tabla ") + archivo + QStringLiteral("..."));
    m_avisos.Avance(0, true);

    const QString ruta = QDir(carpeta).filePath(archivo);
    TablaParadox origen(ruta);
    const QString nombre = QFileInfo(archivo).completeBaseName();
    TablaOrigen definicion{archivo, {}, {}};
    for (const CampoParadox& c : origen.campos()) {
        if (c.tipoDestino == tabledb::FieldType::Unknown)
            throw Error(("field " + c.nombre + " of " + ruta +
                         " has a type the table database "
                         "does not keep")
                            .toStdString());
        definicion.campos << CampoOrigen{c.nombre, c.tipoDestino, c.tamanoDestino};
    }
    if (origen.camposLlave() > 0) {
        IndiceOrigen primario;
        for (int i = 0; i < origen.camposLlave() && i < origen.campos().size(); ++i)
            primario.campos << origen.campos()[i].nombre;
        primario.opciones.primary = true;
        primario.opciones.unique = true;
        definicion.indices << primario;
    }
    const auto bitacora = [this](const QString& linea) { m_avisos.Registra(linea); };
    tabledb::TableDef nueva = TraduceDefinicion(definicion, nombre, bitacora);
    agregaCamposActuales(base, carpeta, nombre, nueva);

    const QString temporal = nombre + QString::fromLatin1(kSufijoTemporal);
    antes(QStringLiteral("crea ") + nombre);
    if (base.tableExists(temporal))
        base.dropTable(temporal);  // what an interrupted run left
    nueva.name = temporal;
    base.createTable(nueva);

    const int total = origen.registros();
    {
        Table destino(base, temporal);
        destino.openExclusive();
        int copiados = 0;
        while (copiados < total) {
            antes(QStringLiteral("lote ") + nombre);
            Transaction lote(base);
            const int fin = std::min(total, copiados + kLote);
            for (; copiados < fin; ++copiados) {
                const QVariantList fila = origen.registro(copiados);
                destino.append();
                for (int i = 0; i < fila.size(); ++i)
                    if (!fila[i].isNull())
                        destino.field(i).setValue(fila[i]);
                destino.post();
            }
            lote.commit();
            m_avisos.Avance(static_cast<int>(std::lround(100.0 * copiados / total)), true);
            m_avisos.Procesa();
        }
        destino.close();
    }

    antes(QStringLiteral("coloca ") + nombre);
    {
        Transaction coloca(base);
        if (base.tableExists(nombre)) {
            bool vacia = false;
            {
                Table anterior(base, nombre);
                anterior.open();
                vacia = anterior.isEmpty();
                anterior.close();
            }
            if (vacia) {
                base.dropTable(nombre);
            } else {
                const QString aparte = nombreAparte(base, nombre);
                base.renameTable(nombre, aparte);
                m_avisos.Registra(
                    QStringLiteral("\t    La tabla existente ") + conSeparador(carpeta) + nombre +
                    QStringLiteral(".dat fue conservada como ") + aparte + QStringLiteral("..."));
            }
        }
        base.renameTable(temporal, nombre);
        coloca.commit();
    }
    m_traducidos << ruta;
    m_avisos.Registra(QStringLiteral("\tTraducción completa de la tabla ") + archivo +
                      QStringLiteral(", ") + QString::number(total) +
                      QStringLiteral(" registros fueron copiados..."));
    m_avisos.Estado(QString());
    m_avisos.Avance(0, false);
}

// A table the installation already holds under the final name (the stores registry
// that the current version installs) has the structure the programs read: the
// migrated table keeps the old fields as they were and gains, empty, every field
// of the existing table that the old one lacks, so that no program misses a column.
// An engine-numbered field joins as a plain Integer (the old table keeps its own key).
void TraduccionDatos::agregaCamposActuales(Database& base, const QString& carpeta,
                                           const QString& nombre, tabledb::TableDef& nueva) {
    if (!base.tableExists(nombre))
        return;
    QStringList agregados;
    for (tabledb::FieldDef campo : base.tableDef(nombre).fields) {
        if (tieneCampo(nueva, campo.name))
            continue;
        if (campo.type == tabledb::FieldType::AutoInc)
            campo.type = tabledb::FieldType::Integer;
        nueva.fields << campo;
        agregados << campo.name;
    }
    if (!agregados.isEmpty())
        m_avisos.Registra(QStringLiteral("\t    La tabla existente ") + conSeparador(carpeta) +
                          nombre + QStringLiteral(".dat aporta los campos ") +
                          agregados.join(QStringLiteral(", ")) + QStringLiteral("..."));
}

void TraduccionDatos::borraArchivosBloqueo(const QString& carpeta) {
    if (tabledb::InUseMarker::isInUse(carpeta))
        return;
    const QFileInfoList archivos = QDir(carpeta).entryInfoList(QDir::Files);
    for (const QFileInfo& f : archivos) {
        const QString n = f.fileName().toLower();
        const bool bloqueo =
            (n.endsWith(QStringLiteral(".lck")) && n != QStringLiteral("dbisam.lck")) ||
            n.endsWith(QStringLiteral(".net"));
        if (bloqueo && !QFile::remove(f.filePath()))
            sa::ui::showError(QStringLiteral("Error al intentar borrar en ") + carpeta);
    }
}

// The registry's table first: once it is marked nothing migrates again, and every
// table was already converted.
void TraduccionDatos::marcaMigrados() {
    QStringList orden = m_traducidos;
    const QString registro = QDir(m_programa).filePath(QStringLiteral("Tiendas"));
    std::stable_partition(orden.begin(), orden.end(), [&](const QString& ruta) {
        const QFileInfo f(ruta);
        return f.completeBaseName().compare(QStringLiteral("Tiendas"), Qt::CaseInsensitive) == 0 &&
               QDir(f.absolutePath()) == QDir(sa::win::resolvedNoCase(registro));
    });
    for (const QString& ruta : orden) {
        const QFileInfo tabla(ruta);
        const QFileInfoList archivos = tabla.dir().entryInfoList(QDir::Files);
        for (const QFileInfo& f : archivos) {
            if (!esArchivoDeTabla(f, tabla.completeBaseName()))
                continue;
            antes(QStringLiteral("marca ") + f.fileName());
            const QString marcado = f.filePath() + QString::fromLatin1(kSufijoMigrado);
            QFile::remove(marcado);
            if (!QFile::rename(f.filePath(), marcado))
                throw Error(("cannot mark " + f.filePath() + " as migrated").toStdString());
        }
    }
}

void TraduccionDatos::ActualizaArchivosIni() {
    const QString programa = conSeparador(m_programa);
    const QString envio = sa::win::resolvedNoCase(programa + QStringLiteral("envio.ini"));
    m_avisos.Registra(QStringLiteral("Actualizando el archivo: ") + programa +
                      QStringLiteral("envio.ini"));
    antes(QStringLiteral("ini envio.ini"));
    sa::win::IniFile ini(sa::win::toStdString(envio));
    ini.writeString("archivos", "0", "*.dat");
    ini.writeString("archivos", "1", "*.idx");

    m_avisos.Registra(QStringLiteral("Actualizando el archivo: ") + programa +
                      QString::fromLatin1(sa::storeadmin::StoreAdminIni::kNombre));
    sa::win::IniFile dbTranslate(sa::win::toStdString(
        sa::win::resolvedNoCase(programa + QStringLiteral("DbTranslate.ini"))));
    const std::string servidor = dbTranslate.readString("configuracion", "SERVIDOR", "");
    antes(QStringLiteral("ini STOREADMIN.Ini"));
    sa::storeadmin::StoreAdminIni(m_programa).SetServidor(QString::fromStdString(servidor));
}

void TraduccionDatos::ActualizaServidores(Table& tiendas, const QString& servidor) {
    if (servidor.isEmpty())
        return;
    tiendas.edit();
    const QString comm = tiendas.field(QStringLiteral("SERVCOMM")).asString();
    if (!comm.isEmpty()) {
        QString actual = tiendas.field(QStringLiteral("SERVIDOR")).asString();
        actual.replace(comm, servidor, Qt::CaseInsensitive);
        tiendas.field(QStringLiteral("SERVIDOR")).setString(actual);
        tiendas.field(QStringLiteral("SERVCOMM")).setString(servidor);
    } else {
        tiendas.field(QStringLiteral("SERVIDOR")).setString(servidor);
    }
    tiendas.post();
}

}  // namespace sa::dbtranslate
