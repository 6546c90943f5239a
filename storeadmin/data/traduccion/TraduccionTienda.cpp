/*
 * Fills a newly created store from a connected version-1.0 one, reading through the old database
 * and writing through the new one. The common path, reemplaza, empties a target table, copies the
 * rows by field name, lets a callback adjust each row before it is posted and lets another log it;
 * payment types, payment texts, counters and customer phonetic keys have loops of their own. Each
 * replaced table is one transaction, so an exception keeps the tables already committed. The 1.0
 * store must be connected beforehand, because every public step starts by asking for its database.
 * The steps return false when their main tables are absent, and an optional flag tells whether the
 * secondary part was done too.
 */
#include "traduccion/TraduccionTienda.h"

#include "traduccion/MTraduccion.h"

#include "changelog/MBitacora.h"
#include "fonetico/ClavesFoneticas.h"
#include "interfaz/Interfaz.h"
#include "messages/MessageService.h"
#include "tabledb/TableDb.h"
#include "win/Cp1252.h"
#include "win/IniFile.h"
#include "winqt/QtPaths.h"

#include <QDir>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sa::storeadmin {
namespace {

using tabledb::Database;
using tabledb::Query;
using tabledb::Table;
using tabledb::Transaction;

constexpr short kEntidadProductos = 4;
constexpr int kIntentosExclusivos = 100;

// BUFFER1 and BUFFER2 are left out whatever the caller lists. The payment texts do carry BUFFER1,
// and get it by naming their fields instead of going through copiaFila. Names compare without
// regard to case, since the two stores may spell them differently.
bool excluido(const QString& campo, const QStringList& fuera) {
    if (campo.compare(QStringLiteral("BUFFER1"), Qt::CaseInsensitive) == 0 ||
        campo.compare(QStringLiteral("BUFFER2"), Qt::CaseInsensitive) == 0)
        return true;
    for (const QString& f : fuera)
        if (campo.compare(f, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The copy rule: the current 1.0 row into the new row, field by field of the same name.
void copiaFila(Table& origen, Table& destino, const QStringList& fuera = {}) {
    for (const tabledb::FieldDef& f : origen.definition().fields) {
        // A 1.0 field with no namesake in the new table is dropped silently, so a field that was
        // renamed or whose meaning changed has to be written by the row callback.
        if (excluido(f.name, fuera) || !destino.hasField(f.name))
            continue;
        // A null writes nothing: the new field stays as append() left it.
        const tabledb::Field valor = origen.field(f.name);
        if (!valor.isNull())
            destino.field(f.name).setValue(valor.value());
    }
}

// Opens no transaction itself. Both callers start theirs first, so the deletion and the new rows
// are committed together. The name goes into the SQL text as it stands, so it must be a plain
// table name.
void vacia(Database& base, const QString& tabla) {
    Query borra(base, QStringLiteral("DELETE FROM ") + tabla);
    borra.exec();
}

// Replaces the rows of `tablaNueva` with those of the 1.0 table, in one transaction:
// `fila` fills each new row after the copy rule, `trasGrabar` logs it.
void reemplaza(Database& base10, const QString& tabla10, Database& nueva, const QString& tablaNueva,
               const QStringList& fuera, const std::function<void(Table&, Table&)>& fila,
               const std::function<void(Table&)>& trasGrabar) {
    // Opened before the transaction and the deletion, so an error in opening the 1.0 table shows
    // up while the new table still has its rows.
    Table origen(base10, tabla10);
    origen.open();
    Transaction reemplazo(nueva);
    vacia(nueva, tablaNueva);
    Table destino(nueva, tablaNueva);
    destino.open();
    // With an empty 1.0 table the loop does nothing, yet the commit still records the deletion and
    // the new table ends up empty. Callers that want to keep its rows in that case test tieneFilas
    // first.
    for (bool hay = origen.first(); hay && !origen.eof(); hay = origen.next()) {
        destino.append();
        copiaFila(origen, destino, fuera);
        // Runs after the copy rule and before post(), so what it writes wins over the copied
        // value, and it can read the new row's key from destino.
        if (fila)
            fila(origen, destino);
        destino.post();
        // The callback reads its keys from destino after post(), so it counts on the cursor still
        // being on the row just posted.
        if (trasGrabar)
            trasGrabar(destino);
    }
    destino.close();
    reemplazo.commit();
}

// A table that does not exist counts as empty, so callers can use this as the only test before a
// replacement.
bool tieneFilas(Database& base, const QString& tabla) {
    if (!base.tableExists(tabla))
        return false;
    Table t(base, tabla);
    t.open();
    return !t.isEmpty();
}

// Copies the bytes instead of casting the pointer, because the offsets are not multiples of 8
// (117, for instance) and a double may not be read from an unaligned address. The record must hold
// 8 bytes from the offset on: 149 reads bytes 149 to 156.
double dobleEn(const char* registro, int desplazamiento) {
    double valor = 0;
    std::memcpy(&valor, registro + desplazamiento, sizeof valor);
    return valor;
}

}  // namespace

// Returns a price lookup over the ERP's product file, or an empty function when the file could not
// be opened; TraduceInventario then keeps the 1.0 prices. The lookup holds a reference to
// `interfaz` and moves its cursor on each call, so the interface must outlive it and must not be
// switched to another entity while it is in use.
BuscaPreciosErp PreciosDesdeInterfaz(TInterfaz& interfaz) {
    interfaz.CierraArchivo();
    interfaz.setArchivo(kEntidadProductos);
    interfaz.AbreArchivo();
    if (!interfaz.CursorAbierto())
        return {};
    return [&interfaz](const QString& producto) -> std::optional<PreciosErp> {
        // The key is exactly 16 characters, padded with spaces or cut: \"A100\" becomes those four
        // characters and twelve spaces. Padding comes before the conversion to cp1252 because
        // there a letter such as ñ takes one byte, while in UTF-8 it takes two and would shorten
        // the padding.
        const std::string clave =
            sa::win::cp1252::fromUtf8(producto.leftJustified(16, u' ', true).toStdString()).bytes;
        if (!interfaz.PosicionaClave(clave))
            return std::nullopt;
        const char* r = interfaz.LeeRegistro();
        // Positioning may stop after the key: only the product itself gives prices.
        if (!r || std::string_view(r, clave.size()) != clave)
            return std::nullopt;
        // The ERP's product record: the price doubles at 117..149, the tax scheme at 359.
        PreciosErp p;
        p.precio = dobleEn(r, 117);
        p.precio2 = dobleEn(r, 125);
        p.precio3 = dobleEn(r, 133);
        p.precio4 = dobleEn(r, 141);
        p.precioMinimo = dobleEn(r, 149);
        // The scheme is two bytes of text, 359 and 360, trimmed so that a padded \" 1\" is stored
        // as \"1\".
        p.cveEsqImp =
            QString::fromStdString(sa::win::cp1252::toUtf8(std::string_view(r + 359, 2))).trimmed();
        return p;
    };
}

TraduccionTienda::TraduccionTienda(TMTraduccion& origen, Database& nueva,
                                   changelog::TdtmBitacora& bitacora)
    : m_origen(origen), m_nueva(nueva), m_bitacora(bitacora) {}

// Tries to open the table exclusively, up to kIntentosExclusivos times, calling the m_liberaTienda
// hook after each refusal so that whoever holds the table can let go. It is only a probe: the
// table is closed again at once and no lock is kept for the replacement that follows. It also
// returns normally after the last refusal, so returning does not prove the table is free. Errors
// other than the table being in use reach the caller.
void TraduccionTienda::pideTabla(const QString& tabla) {
    for (int intento = 0; intento < kIntentosExclusivos; ++intento) {
        try {
            Table t(m_nueva, tabla);
            t.openExclusive();
            t.close();
            return;
        } catch (const tabledb::TableInUseError&) {
            if (m_liberaTienda)
                m_liberaTienda();
        }
    }
}

void TraduccionTienda::avance(const QString& estado, int porciento) {
    if (m_avance)
        m_avance(estado, porciento);
}

// The new store must already have its tax schemes and payment types: the zones look up their
// scheme in ESQIMPUESTOS, and the payment types are edited in place rather than created. Counters
// are copied after the zone rows they belong to.
void TraduccionTienda::CopiaDatosCreacion() {
    Database& base10 = m_origen.base10();

    // Zones: a zone with its own tax takes the tax scheme that has only that rate as
    // tax 4; any other zone applies a fixed amount of 0.
    reemplaza(
        base10, QStringLiteral("Zonas"), m_nueva, QStringLiteral("ZONAS"),
        {QStringLiteral("IMP_MONTO"), QStringLiteral("IMP_APLICA")},
        [this](Table& o, Table& d) {
            d.field(QStringLiteral("IMP_ARITMETICA")).clear();
            bool asignada = false;
            // The old flag and rate are read from `o`, because both fields are excluded from the
            // copy rule. IMP_MONTO changes meaning here: with a 1.0 rate of 16 and a scheme 3
            // whose only tax is IMPUESTO4 = 16, the new zone gets IMP_MONTO 3, the key of the
            // scheme, with IMP_APLICA \"P\".
            if (o.field(QStringLiteral("IMP_APLICA")).asString() == QStringLiteral("T")) {
                const double tasa = o.field(QStringLiteral("IMP_MONTO")).asFloat();
                Table esquemas(m_nueva, QStringLiteral("ESQIMPUESTOS"));
                esquemas.open();
                for (bool hay = esquemas.first(); hay && !esquemas.eof(); hay = esquemas.next()) {
                    // The rate must be exactly equal and the first scheme that fits is taken. A
                    // zone with a rate of 0 fits a scheme whose four taxes are all 0.
                    if (esquemas.field(QStringLiteral("IMPUESTO4")).asFloat() == tasa &&
                        esquemas.field(QStringLiteral("IMPUESTO1")).asFloat() == 0 &&
                        esquemas.field(QStringLiteral("IMPUESTO2")).asFloat() == 0 &&
                        esquemas.field(QStringLiteral("IMPUESTO3")).asFloat() == 0) {
                        d.field(QStringLiteral("IMP_MONTO"))
                            .setValue(
                                esquemas.field(QStringLiteral("CVEESQIMPU")).asString().toDouble());
                        d.field(QStringLiteral("IMP_APLICA")).setString(QStringLiteral("P"));
                        d.field(QStringLiteral("IMP_4APLI")).setBoolean(true);
                        asignada = true;
                        break;
                    }
                }
            }
            // Also reached by a zone that had its own rate when no scheme fits it: the rate is not
            // carried over and the zone is left with the fixed amount of 0.
            if (!asignada) {
                d.field(QStringLiteral("IMP_MONTO")).setFloat(0);
                d.field(QStringLiteral("IMP_APLICA")).setString(QStringLiteral("F"));
            }
        },
        [this](Table& d) {
            m_bitacora.RegistraZona(d.field(QStringLiteral("CVE_ZONA")).asString(), '+');
        });

    reemplaza(base10, QStringLiteral("Zonadef"), m_nueva, QStringLiteral("ZONADEF"), {}, {},
              [this](Table& d) {
                  m_bitacora.RegistraZonaDef(d.field(QStringLiteral("CVE_DEF")).asString(), '+');
              });
    copiaConsecutivos({QStringLiteral("ZONADEF"), QStringLiteral("ZONAS")});

    reemplaza(base10, QStringLiteral("Configuracion"), m_nueva, QStringLiteral("CONFIGURACION"),
              {QStringLiteral("NUMALMACEN")},
              [](Table& o, Table& d) {
                  // Written through an integer instead of the copy rule, so the two stores may
                  // keep this field in different types. AUTOPRECIO is turned on whatever the 1.0
                  // store had.
                  d.field(QStringLiteral("NUMALMACEN"))
                      .setInteger(o.field(QStringLiteral("NUMALMACEN")).asInteger());
                  d.field(QStringLiteral("AUTOPRECIO")).setBoolean(true);
              },
              {});

    reemplaza(base10, QStringLiteral("Envios"), m_nueva, QStringLiteral("ENVIOS"), {}, {},
              [this](Table& d) {
                  m_bitacora.RegistraEnvio(d.field(QStringLiteral("CVE_ZONA")).asString(),
                                           d.field(QStringLiteral("CVE_TFLETE")).asString(), '+');
              });

    // Payment types: the six of the new store take the 1.0 settings of the same
    // number, every field but the first and the last of the 1.0 row.
    {
        Table origen(base10, QStringLiteral("TPagos"));
        origen.open();
        Transaction pagos(m_nueva);
        Table destino(m_nueva, QStringLiteral("TPAGOS"));
        destino.open();
        const auto& campos = origen.definition().fields;
        for (bool hay = origen.first(); hay && !origen.eof(); hay = origen.next()) {
            // Rows are updated, not replaced: a 1.0 type unknown to the new store is skipped, and
            // a new type without a 1.0 row keeps its settings.
            if (!destino.findKey({origen.value(QStringLiteral("CVE_TPAGO"))}))
                continue;
            destino.edit();
            // Goes by position in the 1.0 row, so a row of 6 fields copies indexes 1 to 4. Index 0
            // and the last are skipped, and writing the bound as i + 1 keeps the loop empty for a
            // row of one field or none. The exclusions of copiaFila do not apply here.
            for (int i = 1; i + 1 < campos.size(); ++i)
                if (destino.hasField(campos[i].name) && !origen.field(i).isNull())
                    destino.field(campos[i].name).setValue(origen.field(i).value());
            destino.post();
        }
        destino.close();
        pagos.commit();
    }

    // Payment texts: the 1.0 texts, then the thanks of payment type 6.
    {
        Table origen(base10, QStringLiteral("TInfoPagos"));
        origen.open();
        Transaction textos(m_nueva);
        vacia(m_nueva, QStringLiteral("TINFOPAGOS"));
        Table destino(m_nueva, QStringLiteral("TINFOPAGOS"));
        destino.open();
        for (bool hay = origen.first(); hay && !origen.eof(); hay = origen.next()) {
            destino.append();
            for (const char* campo : {"CVE_TPAGO", "LEYENDA", "BUFFER1"})
                if (origen.hasField(QString::fromLatin1(campo)))
                    destino.field(QString::fromLatin1(campo))
                        .setValue(origen.value(QString::fromLatin1(campo)));
            destino.post();
            m_bitacora.RegistraInfoPago(destino.field(QStringLiteral("CVE_TPAGO")).asString(), '+');
        }
        // Added in the same transaction as the 1.0 texts, so the table is never committed with
        // only one of the two.
        destino.append();
        destino.field(QStringLiteral("CVE_TPAGO")).setInteger(6);
        destino.field(QStringLiteral("LEYENDA"))
            .setString(QStringLiteral("¡Gracias por su compra!"));
        destino.post();
        m_bitacora.RegistraInfoPago(QStringLiteral("6"), '+');
        destino.close();
        textos.commit();
    }
}

// Overwrites the counter of each listed table with the 1.0 value, without comparing the two. Only
// rows found in both stores are touched; none is created. If either store lacks the counter table,
// nothing happens and `tras` is not called.
void TraduccionTienda::copiaConsecutivos(const QStringList& tablas,
                                         const std::function<void(int)>& tras) {
    Database& base10 = m_origen.base10();
    if (!base10.tableExists(QStringLiteral("Consecutivos")) ||
        !m_nueva.tableExists(QStringLiteral("CONSECUTIVOS")))
        return;
    Table origen(base10, QStringLiteral("Consecutivos"));
    origen.open();
    Table destino(m_nueva, QStringLiteral("CONSECUTIVOS"));
    destino.open();
    Transaction consecutivos(m_nueva);
    for (int i = 0; i < tablas.size(); ++i) {
        if (origen.locate(QStringLiteral("TABLA"), {tablas[i]}, {true, false}) &&
            destino.locate(QStringLiteral("TABLA"), {tablas[i]}, {true, false})) {
            destino.edit();
            destino.field(QStringLiteral("CONSECUTIVO"))
                .setInteger(origen.field(QStringLiteral("CONSECUTIVO")).asInteger());
            destino.post();
        }
        // Called for each name, found or not, with the number handled so far, so the progress
        // moves on even when a counter row is absent.
        if (tras)
            tras(i + 1);
    }
    consecutivos.commit();
}

// Returns false only when the 1.0 store has no product table. True with `clasificada` false means
// that the products were handled but the classification was not, and the user has been told to
// redo it; the counters and Tienda.ini are not touched in that case. The flag is cleared on entry
// and set only at the very end, so an exception leaves it false.
bool TraduccionTienda::TraduceInventario(const BuscaPreciosErp& precios, bool* clasificada) {
    if (clasificada)
        *clasificada = false;
    Database& base10 = m_origen.base10();
    if (!base10.tableExists(QStringLiteral("Productos"))) {
        sa::ui::showError(
            QStringLiteral("No se encontró información de sus productos en Mercalo "
                           "Comercio Electrónico 1.0.\r\nNo es posible traducir el "
                           "inventario."));
        return false;
    }
    avance(QStringLiteral("Traduciendo Productos..."), 0);
    // An empty 1.0 product table leaves PRODUCTOS as it is, since reemplaza would empty it.
    if (tieneFilas(base10, QStringLiteral("Productos"))) {
        avance(QStringLiteral("Traduciendo Productos..."), 5);
        pideTabla(QStringLiteral("PRODUCTOS"));
        reemplaza(
            base10, QStringLiteral("Productos"), m_nueva, QStringLiteral("PRODUCTOS"),
            {QStringLiteral("TIEMPO_SURT")},
            [&](Table&, Table& d) {
                // Without a lookup the row keeps the prices the copy rule brought from 1.0.
                if (!precios)
                    return;
                const auto p = precios(d.field(QStringLiteral("CVE_PRODUCTO")).asString());
                if (p) {
                    d.field(QStringLiteral("PRECIO")).setFloat(p->precio);
                    d.field(QStringLiteral("PRECIO2")).setFloat(p->precio2);
                    d.field(QStringLiteral("PRECIO3")).setFloat(p->precio3);
                    d.field(QStringLiteral("PRECIO4")).setFloat(p->precio4);
                    d.field(QStringLiteral("PRECIO_MINIMO")).setFloat(p->precioMinimo);
                    d.field(QStringLiteral("CVEESQIMP")).setString(p->cveEsqImp);
                } else {
                    // For a product the ERP does not have, PRECIO, PRECIO_MINIMO and CVEESQIMP
                    // stay as copied and only the other price levels are cleared: 1.0 prices of
                    // 100 and 90 become PRECIO 100 and PRECIO2 0.
                    for (const char* campo : {"PRECIO2", "PRECIO3", "PRECIO4"})
                        d.field(QString::fromLatin1(campo)).setFloat(0);
                }
                avance(QStringLiteral("Grabando producto..."), 5);
            },
            [this](Table& d) {
                m_bitacora.RegistraProducto(d.field(QStringLiteral("CVE_PRODUCTO")).asString(), '+',
                                            d.field(QStringLiteral("OMITIR_IMAGEN")).asBoolean());
            });
    }
    avance(QStringLiteral("Traduciendo Productos..."), 34);

    // The five tables are checked before the first is replaced, so an incomplete 1.0
    // classification is not copied in part. The result is still true because the products are
    // already committed.
    for (const char* tabla :
         {"Categorias", "SubCategorias", "CatriaProd", "CCruzadas", "PCruzados"})
        if (!base10.tableExists(QString::fromLatin1(tabla))) {
            sa::ui::showError(
                QStringLiteral("No se encuentra la información necesaria para realizar la "
                               "traducción de\n\rla clasificación de sus productos. "
                               "Deberá clasificarlos nuevamente."));
            return true;
        }

    avance(QStringLiteral("Traduciendo Categorías..."), 34);
    // Each table is asked for right before its own replacement; as the probe keeps no lock, asking
    // for all of them at the start would say nothing about the later ones.
    pideTabla(QStringLiteral("CATEGORIAS"));
    reemplaza(base10, QStringLiteral("Categorias"), m_nueva, QStringLiteral("CATEGORIAS"), {}, {},
              [this](Table& d) {
                  m_bitacora.RegistraCategoria(
                      static_cast<int>(d.field(QStringLiteral("CVE_CATEGORIA")).asInteger()), '+',
                      d.field(QStringLiteral("OMITIR_IMAGEN")).asBoolean());
              });
    avance(QStringLiteral("Traduciendo Subcategorías..."), 40);
    // Copied row by row (the 1.0 table also carries BUFFER1, which the copy rule
    // leaves out), never as files over the open store.
    pideTabla(QStringLiteral("SUBCATEGORIAS"));
    reemplaza(base10, QStringLiteral("SubCategorias"), m_nueva, QStringLiteral("SUBCATEGORIAS"), {},
              {}, [this](Table& d) {
                  m_bitacora.RegistraSubcategoria(
                      static_cast<int>(d.field(QStringLiteral("CVE_SUBCATEGORIA")).asInteger()),
                      '+');
              });
    avance(QStringLiteral("Traduciendo Categorías por Producto..."), 50);
    pideTabla(QStringLiteral("CATRIAPROD"));
    reemplaza(base10, QStringLiteral("CatriaProd"), m_nueva, QStringLiteral("CATRIAPROD"), {}, {},
              [this](Table& d) {
                  m_bitacora.RegistraProductoCategoria(
                      static_cast<int>(d.field(QStringLiteral("CVE_CATEGORIA")).asInteger()),
                      d.field(QStringLiteral("CVE_PRODUCTO")).asString(), '+');
              });
    avance(QStringLiteral("Traduciendo Categorías Cruzadas..."), 60);
    pideTabla(QStringLiteral("CCRUZADAS"));
    reemplaza(base10, QStringLiteral("CCruzadas"), m_nueva, QStringLiteral("CCRUZADAS"), {}, {},
              [this](Table& d) {
                  m_bitacora.RegistraCCruzada(
                      d.field(QStringLiteral("CVE_PRODUCTO")).asString(),
                      static_cast<int>(d.field(QStringLiteral("CVE_SUBCATEGORIA")).asInteger()),
                      '+', static_cast<int>(d.field(QStringLiteral("CVE_CATEGORIA")).asInteger()));
              });
    avance(QStringLiteral("Traduciendo Productos Cruzados..."), 70);
    pideTabla(QStringLiteral("PCRUZADOS"));
    reemplaza(base10, QStringLiteral("PCruzados"), m_nueva, QStringLiteral("PCRUZADOS"), {}, {},
              [this](Table& d) {
                  m_bitacora.RegistraPCruzado(
                      d.field(QStringLiteral("CVE_PRODUCTO")).asString(),
                      static_cast<int>(d.field(QStringLiteral("CVE_SUBCATEGORIA")).asInteger()),
                      '+', d.field(QStringLiteral("CVE_PCRUZADO")).asString(),
                      static_cast<int>(d.field(QStringLiteral("CVE_PCATEGORIA")).asInteger()));
              });
    avance(QStringLiteral("Traduciendo Inventario fonético..."), 80);
    // Optional: without it the INVFON of the new store stays as it is, and the translation goes
    // on.
    if (base10.tableExists(QStringLiteral("Invfon"))) {
        pideTabla(QStringLiteral("INVFON"));
        reemplaza(base10, QStringLiteral("Invfon"), m_nueva, QStringLiteral("INVFON"), {}, {}, {});
    }
    avance(QStringLiteral("Actualizando Consecutivos..."), 85);
    copiaConsecutivos(
        {QStringLiteral("CATEGORIAS"), QStringLiteral("CATRIAPROD"), QStringLiteral("CCRUZADAS"),
         QStringLiteral("PCRUZADOS"), QStringLiteral("INVFON"), QStringLiteral("SUBCATEGORIAS")},
        [this](int hechos) {
            // Six names share the stretch from 85 to 95: 89 after two, 93 after four, 95 after
            // all. If the counters cannot be copied at all, the bar goes straight from 85 to the
            // 95 set below.
            if (hechos == 2)
                avance(QStringLiteral("Actualizando Consecutivos..."), 89);
            else if (hechos == 4)
                avance(QStringLiteral("Actualizando Consecutivos..."), 93);
            else if (hechos == 6)
                avance(QStringLiteral("Actualizando Consecutivos..."), 95);
        });
    avance(QStringLiteral("Grabando configuración..."), 95);
    copiaTiendaIni();
    avance(QStringLiteral("Grabando configuración..."), 100);
    if (clasificada)
        *clasificada = true;
    return true;
}

// Builds the new Tienda.ini from three sources: the 1.0 file, fixed defaults, and the LINEAS table
// of the new store. Everything is read from `viejo` and written to `ini`, so a value set during
// the update never affects a later read. Keys not named here stay as the new file has them.
void TraduccionTienda::copiaTiendaIni() {
    using sa::win::IniDocument;
    using sa::win::IniFile;
    const IniFile archivoViejo(sa::win::toStdString(sa::win::resolvedNoCase(
        QDir(m_origen.carpeta10()).filePath(QStringLiteral("Tienda.ini")))));
    IniFile nuevo(sa::win::toStdString(
        sa::win::resolvedNoCase(QDir(m_nueva.folder()).filePath(QStringLiteral("Tienda.ini")))));
    // The old file is read once and the new one written once: a copy that went to the
    // disk for every key took time in the square of the keys.
    const IniDocument viejo = archivoViejo.load();
    const auto tamanoViejo = static_cast<long long>(viejo.bytes().size());
    const auto texto = [&](const char* seccion, const std::string& clave, const char* omision) {
        return viejo.value(seccion, clave).value_or(omision);
    };
    // Text that is not a number gives the default just as an absent key does: an Intervalo of
    // \"abc\" ends up as 30.
    const auto entero = [&](const char* seccion, const char* clave, std::int32_t omision) {
        const std::optional<std::string> v = viejo.value(seccion, clave);
        return v ? sa::win::parseIniInteger(*v).value_or(omision) : omision;
    };
    // Any number other than 0 is true, so an old -1 is written to the new file as \"1\".
    const auto booleano = [&](const char* seccion, const char* clave) {
        return entero(seccion, clave, 0) != 0;
    };
    const char* kImportar = "IMPORTARPRODUCTOS";
    // Each row gives the old key, the new key and the default used when the old key is absent. A
    // null old key marks a setting that is not looked up in the 1.0 file: it gets the default
    // every time.
    const struct {
        const char* viejo;
        const char* nuevo;
        const char* omision;
    } claves[] = {{"FILTRADO", "FILTRADO", "1"},
                  {"ASIGNAROBSERVACIONES", "AsignarObservaciones", "0"},
                  {"CVEARTICULOINICIAL", "CveArticuloInicial", ""},
                  {"CVEARTICULOFINAL", "CveArticuloFinal", ""},
                  {"PRODUCTOS", "PRODUCTOS", "1"},
                  {"SERVICIOS", "Servicios", "1"},
                  {"KITS", "Kits", "1"},
                  {"EXISTENCIACANTIDAD", "ExistenciaCantidad", ""},
                  {"EXISTENCIAINCLUYE", "ExistenciaIncluye", "0"},
                  {"VENTAANUALCANTIDAD", "VentaAnualCantidad", ""},
                  {"VENTAANUALINCLUYE", "VentaAnualIncluye", "0"},
                  {"NUMEROSDESERIE", "NumerosDeSerie", "0"},
                  {nullptr, "TipoRangoUltimaCompra", "3"},
                  {nullptr, "TipoRangoUltimaVenta", "3"},
                  {nullptr, "PrecioStoreAdmin", "0"}};

    // The lines come from the new store, not from 1.0, and are read before the update so that the
    // file is not held while a table is scanned. Without the table the list is empty and the
    // section below is just removed.
    std::vector<std::string> lineas;
    if (m_nueva.tableExists(QStringLiteral("LINEAS"))) {
        Table tabla(m_nueva, QStringLiteral("LINEAS"));
        tabla.open();
        for (bool hay = tabla.first(); hay && !tabla.eof(); hay = tabla.next())
            lineas.push_back(
                sa::win::toStdString(tabla.field(QStringLiteral("CLV_LIN")).asString()));
    }
    avance(QStringLiteral("Grabando configuración..."), 97);

    nuevo.update([&](IniDocument& ini) {
        for (const auto& c : claves)
            ini.setValue(kImportar, c.nuevo,
                         c.viejo ? texto(kImportar, c.viejo, c.omision) : std::string(c.omision));
        // The section is removed first because its keys are numbers: going from five lines to
        // three would otherwise leave the old 4 and 5 behind.
        ini.removeSection("IMPORTARPRODUCTOS_LINEAS");
        int n = 0;
        for (const std::string& linea : lineas)
            ini.setValue("IMPORTARPRODUCTOS_LINEAS", std::to_string(++n), linea);

        for (const char* clave : {"PRODUCTO", "LINEA", "PERSONALIZADA"})
            ini.setValue("CATEGORIZACION_TIPO", clave,
                         booleano("CATEGORIZACION_TIPO", clave) ? "1" : "0");
        const int filas = entero("CATEGORIZACION_AUTOMATICA", "FILAS", 0);
        ini.setValue("CATEGORIZACION_AUTOMATICA", "COLUMNAS",
                     std::to_string(entero("CATEGORIZACION_AUTOMATICA", "COLUMNAS", 0)));
        ini.setValue("CATEGORIZACION_AUTOMATICA", "FILAS", std::to_string(filas));
        // A row the old file can hold needs a line of it: FILAS, read from the file,
        // never asks for more rows than the file has bytes.
        const long long hasta = std::min<long long>(filas, tamanoViejo);
        // With FILAS = 5000000 in a file of 800 bytes the loop stops at 800; with FILAS = 12 it
        // runs 12 times, and a negative value copies nothing. A row absent from the old file is
        // written empty.
        for (long long i = 1; i <= hasta; ++i)
            ini.setValue("CATEGORIZACION_FILAS", std::to_string(i),
                         texto("CATEGORIZACION_FILAS", std::to_string(i), ""));

        // The synchronizer works by hand until the translation ends; a store that ran it
        // automatically gets that back afterwards (CAMBIAR).
        const char* kTray = "TRAY_Mercalo_Varo";
        // Looks at the 1.0 file, so the Auto = 0 written below does not disturb the test. When the
        // old store was not automatic, CAMBIAR is not touched.
        if (booleano(kTray, "Auto"))
            ini.setValue(kTray, "CAMBIAR", "1");
        ini.setValue(kTray, "Manual", "1");
        ini.setValue(kTray, "Auto", "0");
        std::string patron = texto(kTray, "PatronTiempo", "Minutos");
        // Only the unit changes and the number is kept: 30 Segundos becomes 30 Minutos.
        if (patron == "Segundos")
            patron = "Minutos";
        ini.setValue(kTray, "PatronTiempo", patron);
        ini.setValue(kTray, "Intervalo", std::to_string(entero(kTray, "Intervalo", 30)));

        for (const char* seccion :
             {"Formulas_Variables", "Envios_Desc", "Formulas_exp", "Formulas_Texto"}) {
            // A section the 1.0 file does not have leaves the new store's own section in place.
            if (!viejo.hasSection(seccion))
                continue;
            ini.removeSection(seccion);
            int k = 0;
            // The old key names are dropped and the values numbered again from 1: keys 1, 3 and 7
            // become 1, 2 and 3.
            for (const auto& [clave, valor] : viejo.entries(seccion))
                ini.setValue(seccion, std::to_string(++k), valor);
        }
    });
}

// Returns false only when the 1.0 store has no customer table, before anything is written. True
// with `visitantes` false means that the customers were handled but the visitors were not.
bool TraduccionTienda::TraduceClientes(bool* visitantes) {
    if (visitantes)
        *visitantes = false;
    Database& base10 = m_origen.base10();
    if (!base10.tableExists(QStringLiteral("Clientes"))) {
        sa::ui::showError(
            QStringLiteral("No se encuentra la información de sus clientes en Mercalo "
                           "Comercio Electrónico.\n\rDeberá importar sus clientes."));
        return false;
    }
    avance(QStringLiteral("Traduciendo Clientes..."), 20);
    // As with the products, an empty 1.0 table must not empty the new one.
    if (tieneFilas(base10, QStringLiteral("Clientes")))
        reemplaza(
            base10, QStringLiteral("Clientes"), m_nueva, QStringLiteral("CLIENTES"), {},
            [](Table&, Table& d) {
                if (d.field(QStringLiteral("CVE_CLIENTE")).asString() == QStringLiteral("MOSTR"))
                    d.field(QStringLiteral("NOMBRE")).setString(QStringLiteral("MOSTR"));
            },
            [this](Table& d) {
                m_bitacora.RegistraCliente(d.field(QStringLiteral("CVE_CLIENTE")).asString(), '+');
            });

    avance(QStringLiteral("Traduciendo fonética de clientes..."), 50);
    {
        Table clientes(base10, QStringLiteral("Clientes"));
        clientes.open();
        // AgregaClavesFoneticas takes no table: it writes to the one `claves` has bound. `cliefon`
        // is declared before `claves` so that the binding is undone before the table object is
        // destroyed, and the loop must stay within this block.
        Table cliefon(m_nueva, QStringLiteral("CLIEFON"));
        // The key table is global: a failed copy must not leave it bound to this store.
        TablaFoneticaAbierta claves(cliefon, static_cast<int>(TipoFonetica::Clientes));
        Transaction fonetica(m_nueva);
        for (bool hay = clientes.first(); hay && !clientes.eof(); hay = clientes.next())
            AgregaClavesFoneticas(clientes.field(QStringLiteral("NOMBRE")).asString(),
                                  clientes.field(QStringLiteral("CVE_CLIENTE")).asString());
        fonetica.commit();
    }

    avance(QStringLiteral("Traduciendo visitantes..."), 70);
    if (!base10.tableExists(QStringLiteral("Visitantes"))) {
        sa::ui::showError(
            QStringLiteral("No se ha encontrado la información de sus visitantes.\n\r"
                           "Imposible traducir visitantes."));
        return true;
    }
    reemplaza(base10, QStringLiteral("Visitantes"), m_nueva, QStringLiteral("VISITANTES"), {}, {},
              [this](Table& d) {
                  m_bitacora.RegistraVisitante(d.field(QStringLiteral("CVE_VISITANTE")).asString(),
                                               '+');
              });
    avance(QStringLiteral("Traduciendo fonética de visitantes..."), 85);
    // Visitors have their phonetic rows copied as they are, while those of the customers are
    // computed again from the names.
    if (base10.tableExists(QStringLiteral("Visfon")))
        reemplaza(base10, QStringLiteral("Visfon"), m_nueva, QStringLiteral("VISFON"), {}, {}, {});
    avance(QStringLiteral("Traduciendo fonética de visitantes..."), 100);
    if (visitantes)
        *visitantes = true;
    return true;
}

// The three tables are checked before anything is written, so false means the new store was not
// changed. `vendedor` is put on each translated order. Orders are logged one by one; their lines
// and payments are copied without log entries.
bool TraduccionTienda::TraducePedidos(const QString& vendedor) {
    Database& base10 = m_origen.base10();
    for (const char* tabla : {"Pedidos", "Partidas", "Pagos"})
        if (!base10.tableExists(QString::fromLatin1(tabla))) {
            sa::ui::showError(
                QStringLiteral("No se ha encontrado la información necesaria\n\rpara "
                               "poder traducir sus pedidos."));
            return false;
        }
    avance(QStringLiteral("Traduciendo Pedidos..."), 0);
    avance(QStringLiteral("Localizando vendedor por omisión..."), 0);
    avance(QStringLiteral("Iniciando Traducción de Pedidos..."), 10);
    if (tieneFilas(base10, QStringLiteral("Pedidos")))
        reemplaza(
            base10, QStringLiteral("Pedidos"), m_nueva, QStringLiteral("PEDIDOS"),
            {QStringLiteral("IVA")},
            [&](Table& o, Table& d) {
                // The 1.0 tax moves to the fourth tax total, the same slot the zones use: an IVA
                // of 160 becomes IMP_TOT4 160 with IVA 0. IVA is excluded from the copy rule, so
                // the amount is read from the old row.
                d.field(QStringLiteral("IMP_TOT4")).setValue(o.value(QStringLiteral("IVA")));
                d.field(QStringLiteral("IVA")).setFloat(0);
                d.field(QStringLiteral("CVE_VEND")).setString(vendedor);
                d.field(QStringLiteral("IMP_TOT3")).setFloat(0);
            },
            [this](Table& d) {
                m_bitacora.RegistraPedido(d.field(QStringLiteral("CVE_PEDIDO")).asString(), '+');
            });
    avance(QStringLiteral("Traduciendo Partidas..."), 30);
    reemplaza(
        base10, QStringLiteral("Partidas"), m_nueva, QStringLiteral("PARTIDAS"),
        {QStringLiteral("IMPUESTO_2")},
        [](Table& o, Table& d) {
            // The same move for the order lines, which has to agree with the order totals:
            // IMPUESTO_2 goes to IMPUESTO_4, and of the four IMPnAPLICA_A fields only the fourth
            // is \"1\". The amount comes from `o`, so clearing IMPUESTO_2 in the new row cannot
            // lose it.
            d.field(QStringLiteral("IMPUESTO_4")).setValue(o.value(QStringLiteral("IMPUESTO_2")));
            d.field(QStringLiteral("IMPUESTO_2")).setFloat(0);
            d.field(QStringLiteral("IMPUESTO_3")).setFloat(0);
            for (const char* campo : {"IMP1APLICA_A", "IMP2APLICA_A", "IMP3APLICA_A"})
                d.field(QString::fromLatin1(campo)).setString(QStringLiteral("0"));
            d.field(QStringLiteral("IMP4APLICA_A")).setString(QStringLiteral("1"));
        },
        {});
    avance(QStringLiteral("Traduciendo Pagos..."), 80);
    reemplaza(base10, QStringLiteral("Pagos"), m_nueva, QStringLiteral("PAGOS"), {}, {}, {});
    avance(QStringLiteral("Traduciendo Pagos..."), 100);
    return true;
}

}  // namespace sa::storeadmin
