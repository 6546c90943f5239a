#include "dbtranslate/TraduccionDatos.h"

#include "dbtranslate/Definiciones.h"
#include "dbtranslate/IndicesParadox.h"
#include "dbtranslate/TablaParadox.h"
#include "dbtranslate/ValidacionesParadox.h"

#include "contrasena/Contrasena.h"

#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "settings/StoreAdminIni.h"
#include "settings/StoreAdminRegistry.h"
#include "tabledb/TableDb.h"
#include "win/IniFile.h"
#include "win/NetworkPaths.h"
#include "winqt/QtPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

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

// The tables a run kept aside for `tabla`: "<tabla>_anterior", and "_anterior2", ...
// of the runs of before.
QStringList apartes(Database& base, const QString& tabla) {
    const QRegularExpression nombre(
        QStringLiteral("^") +
            QRegularExpression::escape(tabla + QString::fromLatin1(kSufijoAparte)) +
            QStringLiteral("[0-9]*$"),
        QRegularExpression::CaseInsensitiveOption);
    return base.tableNames().filter(nombre);
}

// A folder as two rows are compared.
QString carpetaComparable(const QString& carpeta) {
    return QDir::cleanPath(sa::win::resolvedNoCase(
        sa::win::withoutTrailingSlashQ(sa::win::normalizedPath(carpeta.trimmed()))));
}

}  // namespace

TraduccionDatos::TraduccionDatos(const QString& carpetaPrograma, AvisosTraduccion& avisos)
    : m_programa(sa::win::withoutTrailingSlashQ(sa::win::normalizedPath(carpetaPrograma))),
      m_avisos(avisos) {}

void TraduccionDatos::antes(const QString& paso) {
    if (m_antes)
        m_antes(paso);
}

// A table read and checked, with the definition of its new table.
struct TraduccionDatos::TablaPreparada {
    QString archivo;  // as listed: "Clientes.DB"
    QString ruta;
    QString nombre;  // the new table's: "Clientes"
    tabledb::TableDef nueva;
    QStringList bitacora;  // what the definition changed, for the log
    std::unique_ptr<TablaParadox> origen;
    int contrasena = -1;  // the users' password field, converted to a hash
};

struct TraduccionDatos::CarpetaPreparada {
    QString dada;     // as the caller named it
    QString carpeta;  // as found
    bool existe = false;
    std::vector<TablaPreparada> tablas;
};

// The folders of one step of the migration (one folder, or the three of a store) with
// their new tables built under the temporary name. Tables built and not placed are
// dropped when it goes (a leftover of a crash is dropped by the next run anyway).
struct TraduccionDatos::Obra {
    struct Carpeta {
        CarpetaPreparada* preparada = nullptr;
        std::optional<Database> base;  // none: a folder without tables
    };

    ~Obra() {
        if (colocada)
            return;
        for (Carpeta& carpeta : carpetas) {
            if (!carpeta.base)
                continue;
            for (const TablaPreparada& t : carpeta.preparada->tablas) {
                const QString temporal = t.nombre + QString::fromLatin1(kSufijoTemporal);
                try {
                    if (carpeta.base->tableExists(temporal))
                        carpeta.base->dropTable(temporal);
                } catch (const std::exception&) {
                }
            }
        }
    }

    Session sesion{QStringLiteral("Traduccion")};
    std::vector<Carpeta> carpetas;
    bool colocada = false;
};

bool TraduccionDatos::HayRegistroAnterior(const QString& carpetaPrograma) {
    const QString tabla = sa::win::resolvedNoCase(
        conSeparador(sa::win::withoutTrailingSlashQ(sa::win::normalizedPath(carpetaPrograma))) +
        QStringLiteral("Tiendas/Tiendas.db"));
    return QFileInfo(tabla).isFile();
}

bool TraduccionDatos::HayTiendasPorTraducir(const QString& carpetaPrograma,
                                            const QStringList& claves) {
    const QString programa =
        sa::win::withoutTrailingSlashQ(sa::win::normalizedPath(carpetaPrograma));
    const QString registro =
        sa::win::resolvedNoCase(conSeparador(programa) + QStringLiteral("Tiendas"));
    if (claves.isEmpty() ||
        !QFileInfo(QDir(registro).filePath(QString::fromLatin1(Database::kFileName))).isFile())
        return false;
    Session sesion(QStringLiteral("TiendasPorTraducir"));
    Database base(sesion, registro);
    if (!base.tableExists(QStringLiteral("Tiendas")))
        return false;
    Table tiendas(base, QStringLiteral("Tiendas"));
    tiendas.open();
    for (tiendas.first(); !tiendas.eof(); tiendas.next()) {
        if (!claves.contains(tiendas.field(QStringLiteral("CVE_TIENDA")).asString()))
            continue;
        const QString registrada = tiendas.field(QStringLiteral("DIR_LOCAL")).asString().trimmed();
        if (registrada.isEmpty() || sa::win::localFolderOf(sa::win::toStdString(registrada),
                                                           sa::win::toStdString(programa)))
            return true;
    }
    return false;
}

bool TraduccionDatos::Inicia() {
    m_traducidos.clear();
    m_colocadas.clear();
    m_pendientes.clear();
    m_erpNoEncontrados.clear();
    try {
        const QString programa = conSeparador(m_programa);
        // The first run finds the old stores registry; a later one only brings the
        // stores an earlier run could not migrate.
        const bool completa = HayRegistroAnterior(m_programa);
        sa::storeadmin::InstallKey llave(m_programa);
        const QStringList porTraducir = completa ? QStringList() : llave.TiendasPorTraducir();
        m_avisos.Registra(QStringLiteral("Traduciendo el directorio: ") + programa);
        TraduceDirectorio(m_programa);
        m_avisos.Registra(QStringLiteral("Traduciendo el directorio: ") + programa +
                          QStringLiteral("Tiendas"));
        TraduceDirectorio(programa + QStringLiteral("Tiendas"));
        m_avisos.Registra(QString());
        if (completa)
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
        m_servidor =
            QString::fromStdString(dbTranslate.readString("configuracion", "SERVIDOR", ""));
        QStringList noTraducidas;
        {
            Table tiendas(*base, QStringLiteral("Tiendas"));
            tiendas.open();
            const auto clave = [&] {
                return tiendas.field(QStringLiteral("CVE_TIENDA")).asString();
            };
            const auto candidata = [&] { return completa || porTraducir.contains(clave()); };
            // The folders of the stores that stay as they are: none of them is given to
            // another row.
            QStringList ocupadas;
            for (tiendas.first(); !tiendas.eof(); tiendas.next())
                if (!candidata())
                    ocupadas << carpetaComparable(
                        tiendas.field(QStringLiteral("DIR_LOCAL")).asString());
            for (tiendas.first(); !tiendas.eof(); tiendas.next()) {
                if (!candidata())
                    continue;
                const QString nombre = tiendas.field(QStringLiteral("NOMBRE_TIENDA")).asString();
                m_avisos.Registra(QStringLiteral("Traduciendo tienda: ") + nombre);
                try {
                    traduceTienda(tiendas, ocupadas);
                } catch (const std::exception& e) {
                    // The store stays as it was, for a later start; the others go on.
                    if (tiendas.state() != sa::tabledb::TableState::Browse)
                        tiendas.cancel();
                    qWarning("TraduceDatos: %s %s", e.what(),
                             sa::ui::errorDetail(e).toUtf8().constData());
                    m_avisos.Estado(QString());
                    m_avisos.Avance(0, false);
                    m_avisos.Registra(QStringLiteral("    Tienda no traducida: ") +
                                      sa::ui::boxText(e));
                    m_pendientes << clave();
                    noTraducidas << clave() + QStringLiteral(".- ") + nombre +
                                        QStringLiteral(": ") + sa::ui::boxText(e);
                }
                m_avisos.Registra(QString());
            }
            tiendas.close();
        }
        base.reset();
        // What is left for a later start is recorded before anything is marked as
        // migrated: the marks end the first run for good.
        antes(QStringLiteral("pendientes"));
        // Stores left for later that cannot be recorded would never be offered again
        // once the marks are set; with none left, a missing key records nothing lost.
        if (!llave.SetTiendasPorTraducir(m_pendientes) && !m_pendientes.isEmpty())
            throw Error("cannot record the stores left for a later start");
        // What was kept aside goes before the marks: a run stopped in between is run
        // again whole, and none is left behind by the marks' end.
        borraApartes();
        marcaMigrados();
        m_exito = true;

        QString texto = QString::fromUtf8(kTextoExito);
        if (!noTraducidas.isEmpty()) {
            m_avisos.Registra(QString::fromUtf8(kTextoIncompleta) + u' ' +
                              noTraducidas.join(QStringLiteral(", ")));
            texto = QString::fromUtf8(kTextoIncompleta) + QStringLiteral("\r\n") +
                    noTraducidas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") +
                    QString::fromUtf8(kTextoPendientes);
        } else {
            m_avisos.Registra(texto);
        }
        if (!m_erpNoEncontrados.isEmpty()) {
            m_avisos.Registra(QString::fromUtf8(kTextoErpNoEncontrado) + u' ' +
                              m_erpNoEncontrados.join(QStringLiteral(", ")));
            texto += QStringLiteral("\r\n\r\n") + QString::fromUtf8(kTextoErpNoEncontrado) +
                     QStringLiteral("\r\n") + m_erpNoEncontrados.join(QStringLiteral("\r\n"));
        }
        if (noTraducidas.isEmpty() && m_erpNoEncontrados.isEmpty())
            sa::ui::showInformation(texto);
        else
            sa::ui::showWarning(texto);
        return true;
    } catch (const std::exception& e) {
        m_avisos.Estado(QString());
        m_avisos.Avance(0, false);
        // Our own and the engine's texts are English: the log and the box show the
        // user's text, the detail goes to the error stream.
        qWarning("TraduceDatos: %s %s", e.what(), sa::ui::errorDetail(e).toUtf8().constData());
        m_avisos.Registra(sa::ui::boxText(e));
        sa::ui::showError(sa::ui::boxText(e));
        return false;
    }
}

// Where a recorded ERP folder is on this machine: its local path (with the trailing
// separator the recorded one had), or nothing when it is not found or its path does not
// fit `largo` characters.
std::optional<QString> TraduccionDatos::carpetaErp(const QString& registrada, int largo) const {
    const std::optional<std::filesystem::path> encontrada =
        sa::win::localFolderOf(sa::win::toStdString(registrada), sa::win::toStdString(m_programa));
    if (!encontrada)
        return std::nullopt;
    QString local = sa::win::withoutTrailingSlashQ(QString::fromStdString(encontrada->string()));
    if (registrada.endsWith(u'\\') || registrada.endsWith(u'/'))
        local += u'/';
    if (largo > 0 && local.size() > largo)
        return std::nullopt;
    return local;
}

void TraduccionDatos::traduceTienda(Table& tiendas, QStringList& ocupadas) {
    const QString clave = tiendas.field(QStringLiteral("CVE_TIENDA")).asString();
    const QString nombre = tiendas.field(QStringLiteral("NOMBRE_TIENDA")).asString();
    // The folder as the earlier installation recorded it, found on this machine.
    const QString registrada = tiendas.field(QStringLiteral("DIR_LOCAL")).asString().trimmed();
    if (registrada.isEmpty()) {
        // A row that records no folder has no tables to migrate.
        antes(QStringLiteral("servidor ") + clave);
        ActualizaServidores(tiendas, m_servidor);
        m_avisos.Registra(QStringLiteral("    No existe el directorio: "));
        return;
    }
    const std::optional<std::filesystem::path> encontrada =
        sa::win::localFolderOf(sa::win::toStdString(registrada), sa::win::toStdString(m_programa));
    if (!encontrada)
        throw sa::UserError(
            (QStringLiteral("No existe el directorio: ") + registrada).toStdString());
    const QString local =
        sa::win::withoutTrailingSlashQ(QString::fromStdString(encontrada->string()));
    // Two rows never share a folder: the recorded folders of two earlier installations
    // can end alike, and only the first row found there takes it.
    if (ocupadas.contains(carpetaComparable(local)))
        throw sa::UserError((QStringLiteral("No existe el directorio: ") + registrada +
                             QStringLiteral(" (") + local +
                             QStringLiteral(" ya es el directorio de otra tienda)"))
                                .toStdString());
    const bool mover = local != sa::win::withoutTrailingSlashQ(sa::win::normalizedPath(registrada));
    if (mover && local.size() > tiendas.field(QStringLiteral("DIR_LOCAL")).size())
        throw sa::UserError((QStringLiteral("La ruta ") + local +
                             QStringLiteral(" no cabe en el registro de la tienda."))
                                .toStdString());

    // The ERP folders of the store, found the same way; one not found keeps its value
    // and is named at the end.
    struct CampoErp {
        const char* campo;
        const char* nombre;
    };
    static constexpr CampoErp kCamposErp[] = {{"DIR_EXEVARO", "Directorio Varo"},
                                              {"DIR_BDVARO", "Base de datos de la empresa"}};
    std::vector<std::pair<QString, QString>> erp;  // field, local folder
    QStringList erpNoEncontrados;
    for (const CampoErp& c : kCamposErp) {
        const QString campo = QString::fromLatin1(c.campo);
        if (!tiendas.hasField(campo))
            continue;
        const QString valor = tiendas.field(campo).asString().trimmed();
        if (valor.isEmpty())
            continue;
        const std::optional<QString> local = carpetaErp(valor, tiendas.field(campo).size());
        if (!local)
            erpNoEncontrados << clave + QStringLiteral(".- ") + nombre + QStringLiteral(": ") +
                                    QString::fromUtf8(c.nombre) + u' ' + valor;
        else if (*local != valor)
            erp.emplace_back(campo, *local);
    }

    // Every table of the store is read and checked before anything is written.
    std::vector<CarpetaPreparada> carpetas;
    for (const QString& carpeta :
         {local, local + QStringLiteral("/Envio"), local + QStringLiteral("/PaqEntrante")})
        carpetas.push_back(prepara(carpeta));

    // Then the new tables of all three folders are built aside; a row or a blob that
    // fails while copying drops them all, and the store is as it was.
    Obra obra;
    for (CarpetaPreparada& carpeta : carpetas) {
        m_avisos.Registra(QStringLiteral("    Traduciendo el directorio: ") + carpeta.dada);
        construyeCarpeta(obra, carpeta);
    }

    // The registry row is written in a transaction that commits only after the
    // folders: a row that cannot be written leaves the folders untouched too.
    antes(QStringLiteral("servidor ") + clave);
    Transaction fila(tiendas.database());
    ActualizaServidores(tiendas, m_servidor);
    if (mover || !erp.empty()) {
        tiendas.edit();
        if (mover)
            tiendas.field(QStringLiteral("DIR_LOCAL")).setString(local);
        for (const auto& [campo, carpeta] : erp)
            tiendas.field(campo).setString(carpeta);
        tiendas.post();
    }
    colocaObra(obra);
    fila.commit();
    ocupadas << carpetaComparable(local);
    if (mover)
        m_avisos.Registra(QStringLiteral("    El directorio ") + registrada +
                          QStringLiteral(" de la tienda se encontró en ") + local);
    for (const auto& [campo, carpeta] : erp)
        m_avisos.Registra(QStringLiteral("    El directorio del ERP (") + campo +
                          QStringLiteral(") de la tienda se encontró en ") + carpeta);
    m_erpNoEncontrados << erpNoEncontrados;
    terminaObra(obra);
}

void TraduccionDatos::TraduceDirectorio(const QString& carpetaDada) {
    CarpetaPreparada carpeta = prepara(carpetaDada);
    Obra obra;
    construyeCarpeta(obra, carpeta);
    colocaObra(obra);
    terminaObra(obra);
}

bool TraduccionDatos::esRegistro(const QString& carpeta) const {
    return QDir(carpeta) ==
           QDir(sa::win::resolvedNoCase(conSeparador(m_programa) + QStringLiteral("Tiendas")));
}

TraduccionDatos::CarpetaPreparada TraduccionDatos::prepara(const QString& carpetaDada) {
    CarpetaPreparada preparada;
    preparada.dada = carpetaDada;
    preparada.carpeta = sa::win::resolvedNoCase(carpetaDada);
    preparada.existe = QFileInfo(preparada.carpeta).isDir();
    if (!preparada.existe)
        return preparada;
    const QString& carpeta = preparada.carpeta;
    for (const QString& listado : TablaParadox::tablasDeCarpeta(carpeta)) {
        TablaPreparada t;
        t.archivo = listado.trimmed();
        t.ruta = QDir(carpeta).filePath(t.archivo);
        t.nombre = QFileInfo(t.archivo).completeBaseName();
        t.origen = std::make_unique<TablaParadox>(t.ruta);
        const TablaParadox& origen = *t.origen;

        TablaOrigen definicion{t.archivo, {}, {}};
        for (const CampoParadox& c : origen.campos()) {
            if (c.tipoDestino == tabledb::FieldType::Unknown)
                TablaDanada(t.archivo, QStringLiteral("field ") + c.nombre +
                                           QStringLiteral(" has a type the table database "
                                                          "does not keep"));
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
        for (const QString& indice : ArchivosIndices(t.ruta))
            definicion.indices << LeeIndiceSecundario(indice, origen.campos(), origen.camposLlave(),
                                                      t.archivo);
        const QString val = ArchivoValidaciones(t.ruta);
        if (!val.isEmpty())
            for (const ValidacionCampo& v : LeeValidaciones(val, origen.campos(), t.archivo))
                for (CampoOrigen& c : definicion.campos)
                    if (c.nombre == v.campo) {
                        c.requerido = v.requerido;
                        c.minimo = v.minimo;
                        c.maximo = v.maximo;
                        c.defecto = v.defecto;
                    }
        const auto bitacora = [&t](const QString& linea) { t.bitacora << linea; };
        t.nueva = TraduceDefinicion(definicion, t.nombre, bitacora);
        // The users of the registry: their passwords become hashes, which need room.
        if (esRegistro(carpeta) &&
            t.nombre.compare(QStringLiteral("Usuarios"), Qt::CaseInsensitive) == 0) {
            t.contrasena = t.nueva.fieldIndex(QStringLiteral("CONTRASENA"));
            if (t.contrasena >= 0) {
                tabledb::FieldDef& campo = t.nueva.fields[t.contrasena];
                if (campo.type != tabledb::FieldType::String)
                    TablaDanada(t.archivo, QStringLiteral("CONTRASENA is no text"));
                campo.size = std::max(campo.size, kLargoContrasena);
                campo.minimum.clear();
                campo.maximum.clear();
                campo.defaultValue.clear();
            }
        }
        preparada.tablas.push_back(std::move(t));
    }
    return preparada;
}

void TraduccionDatos::construyeCarpeta(Obra& obra, CarpetaPreparada& preparada) {
    if (!preparada.existe) {
        m_avisos.Registra(QStringLiteral("No existe el directorio: ") + preparada.dada);
        return;
    }
    Obra::Carpeta& carpeta = obra.carpetas.emplace_back();
    carpeta.preparada = &preparada;
    if (preparada.tablas.empty())
        return;
    carpeta.base.emplace(obra.sesion, preparada.carpeta, Database::Mode::OpenOrCreate);
    for (TablaPreparada& t : preparada.tablas)
        construye(*carpeta.base, t);
}

// Every folder's tables are put in place inside its own transaction, and no folder
// commits before all of them are in place: a failure while placing changes nothing.
void TraduccionDatos::colocaObra(Obra& obra) {
    std::vector<std::unique_ptr<Transaction>> transacciones;
    for (Obra::Carpeta& carpeta : obra.carpetas) {
        if (!carpeta.base)
            continue;
        antes(QStringLiteral("coloca ") + carpeta.preparada->carpeta);
        transacciones.push_back(std::make_unique<Transaction>(*carpeta.base));
        for (TablaPreparada& t : carpeta.preparada->tablas)
            coloca(*carpeta.base, carpeta.preparada->carpeta, t);
    }
    for (const std::unique_ptr<Transaction>& transaccion : transacciones)
        transaccion->commit();
    obra.colocada = true;
}

void TraduccionDatos::terminaObra(Obra& obra) {
    for (Obra::Carpeta& carpeta : obra.carpetas) {
        carpeta.base.reset();
        borraArchivosBloqueo(carpeta.preparada->carpeta);
        for (const TablaPreparada& t : carpeta.preparada->tablas) {
            m_traducidos << t.ruta;
            m_colocadas.emplace_back(carpeta.preparada->carpeta, t.nombre);
            m_avisos.Registra(QStringLiteral("\tTraducción completa de la tabla ") + t.archivo +
                              QStringLiteral(", ") + QString::number(t.origen->registros()) +
                              QStringLiteral(" registros fueron copiados..."));
        }
    }
}

void TraduccionDatos::construye(Database& base, TablaPreparada& t) {
    m_avisos.Registra(QStringLiteral("\tIniciando traducción de la tabla ") + t.archivo +
                      QStringLiteral("..."));
    m_avisos.Estado(QStringLiteral(" Traduciendo la tabla ") + t.archivo + QStringLiteral("..."));
    m_avisos.Avance(0, true);
    for (const QString& linea : t.bitacora)
        m_avisos.Registra(linea);
    agregaCamposActuales(base, QFileInfo(t.ruta).absolutePath(), t.nombre, t.nueva);

    const QString temporal = t.nombre + QString::fromLatin1(kSufijoTemporal);
    antes(QStringLiteral("crea ") + t.nombre);
    if (base.tableExists(temporal))
        base.dropTable(temporal);  // what an interrupted run left
    tabledb::TableDef nueva = t.nueva;
    nueva.name = temporal;
    try {
        base.createTable(nueva);
    } catch (const tabledb::Error& e) {
        // A definition the table database refuses (two indexes of one name, say).
        if (e.code() != tabledb::ErrorCode::NotSupported)
            throw;
        throw TablaIlegible((QStringLiteral("La tabla ") + t.archivo +
                             QStringLiteral(" no puede crearse en la nueva base de datos; no "
                                            "puede traducirse."))
                                .toStdString(),
                            std::nullopt, e.what());
    }

    TablaParadox& origen = *t.origen;
    const int total = origen.registros();
    {
        Table destino(base, temporal);
        destino.openExclusive();
        int copiados = 0;
        while (copiados < total) {
            antes(QStringLiteral("lote ") + t.nombre);
            Transaction lote(base);
            const int fin = std::min(total, copiados + kLote);
            for (; copiados < fin; ++copiados) {
                QVariantList fila = origen.registro(copiados);
                if (t.contrasena >= 0 && t.contrasena < fila.size()) {
                    const QString hash = HashDeContrasenaAnterior(fila[t.contrasena].toString());
                    if (hash.isEmpty() && !fila[t.contrasena].isNull())
                        m_avisos.Registra(
                            QStringLiteral("\t    La contraseña del registro ") +
                            QString::number(copiados + 1) + QStringLiteral(" de la tabla ") +
                            t.archivo +
                            QStringLiteral(" no pudo convertirse; asígnele una nueva..."));
                    fila[t.contrasena] = hash.isEmpty() ? QVariant() : QVariant(hash);
                }
                destino.append();
                // Every field is assigned, an empty one too: a default of the new
                // table never stands in for a value the old row left empty.
                for (int i = 0; i < fila.size(); ++i)
                    destino.field(i).setValue(fila[i]);
                try {
                    destino.post();
                } catch (const tabledb::Error& e) {
                    if (e.code() != tabledb::ErrorCode::InvalidValue &&
                        e.code() != tabledb::ErrorCode::KeyViolation)
                        throw;
                    destino.cancel();
                    throw TablaIlegible(
                        (QStringLiteral("El registro ") + QString::number(copiados + 1) +
                         QStringLiteral(" de la tabla ") + t.archivo +
                         QStringLiteral(" no cumple las validaciones o la llave de la tabla; no "
                                        "puede traducirse."))
                            .toStdString(),
                        std::nullopt, e.what());
                }
            }
            lote.commit();
            m_avisos.Avance(static_cast<int>(std::lround(100.0 * copiados / total)), true);
            m_avisos.Procesa();
        }
        destino.close();
    }
    m_avisos.Estado(QString());
    m_avisos.Avance(0, false);
}

// Puts a built table in place (inside the folder's transaction).
void TraduccionDatos::coloca(Database& base, const QString& carpeta, TablaPreparada& t) {
    const QString temporal = t.nombre + QString::fromLatin1(kSufijoTemporal);
    antes(QStringLiteral("coloca ") + t.nombre);
    if (base.tableExists(t.nombre)) {
        bool vacia = false;
        {
            Table anterior(base, t.nombre);
            anterior.open();
            vacia = anterior.isEmpty();
            anterior.close();
        }
        if (!apartes(base, t.nombre).isEmpty()) {
            // An earlier run kept the table it found aside: the table of the final name
            // is that run's own result, which this run replaces.
            base.dropTable(t.nombre);
            m_avisos.Registra(QStringLiteral("\t    La tabla existente ") + conSeparador(carpeta) +
                              t.nombre + QStringLiteral(".dat fue borrada..."));
        } else if (vacia) {
            base.dropTable(t.nombre);
        } else {
            const QString aparte = t.nombre + QString::fromLatin1(kSufijoAparte);
            base.renameTable(t.nombre, aparte);
            m_avisos.Registra(QStringLiteral("\t    La tabla existente ") + conSeparador(carpeta) +
                              t.nombre + QStringLiteral(".dat fue conservada como ") + aparte +
                              QStringLiteral("..."));
        }
    }
    base.renameTable(temporal, t.nombre);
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

// The tables kept aside in the folders this run put in place are no longer needed:
// none is left after a run that succeeded.
void TraduccionDatos::borraApartes() {
    Session sesion(QStringLiteral("BorraApartes"));
    QString abierta;
    std::optional<Database> base;
    for (const auto& [carpeta, tabla] : m_colocadas) {
        if (!base || abierta != carpeta) {
            base.reset();
            base.emplace(sesion, carpeta);
            abierta = carpeta;
        }
        for (const QString& aparte : apartes(*base, tabla)) {
            antes(QStringLiteral("aparte ") + aparte);
            base->dropTable(aparte);
            m_avisos.Registra(QStringLiteral("\t    La tabla ") + conSeparador(carpeta) + aparte +
                              QStringLiteral(".dat fue borrada..."));
        }
    }
}

QString HashDeContrasenaAnterior(const QString& codificada) {
    try {
        return sa::storeadmin::HashContrasena(sa::storeadmin::CodificaContrasena(
            codificada, sa::storeadmin::ModoContrasena::Decodifica));
    } catch (const sa::Error&) {
        return QString();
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
    sa::storeadmin::StoreAdminIni storeAdmin(m_programa);
    storeAdmin.SetServidor(QString::fromStdString(servidor));
    // The ERP program folder of the earlier installation, found as the stores' are.
    const QString erp =
        storeAdmin.ini()
            .readString(QStringLiteral("TOLVANE_VARO"), QStringLiteral("DIREXEVARO"))
            .trimmed();
    if (!erp.isEmpty()) {
        const std::optional<QString> local = carpetaErp(erp, 0);
        if (!local)
            m_erpNoEncontrados << QString::fromUtf8(kErpDelSistema) + u' ' + erp;
        else if (*local != erp)
            storeAdmin.SetDirExeVaro(*local);
    }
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
