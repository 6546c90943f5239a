// The product import's data side (see ImportaInventarioData.h).
#include "importa/ImportaInventarioData.h"

#include "changelog/MBitacora.h"
#include "consultaerp/CursorVaro.h"
#include "erpversion/Varo25.h"
#include "fonetico/ClavesFoneticas.h"
#include "mapeo/Varo25.h"
#include "tabledb/TableDb.h"
#include "win/Cp1252.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string_view>

namespace sa::storeadmin {

using sa::tabledb::Table;
using sa::tabledb::Transaction;
namespace p = sa::mapeo::producto;

namespace {

const char* const kSeccionImportar = "IMPORTARPRODUCTOS";

// Lengths and comparisons against an ERP record count bytes, so text goes to the record's
// single-byte code page first; an accented letter is then one byte, not the two it takes in UTF-8.
std::string bytes1252(const QString& texto) {
    return sa::win::cp1252::fromUtf8(texto.toStdString()).bytes;
}

// Takes off one enclosing pair of quotes, so a saved "'     '" comes back as five blanks. The
// length test keeps a lone quote from counting as both ends.
QString sinComillas(const QString& texto) {
    if (texto.size() >= 2 && texto.startsWith(u'\'') && texto.endsWith(u'\''))
        return texto.mid(1, texto.size() - 2);
    return texto;
}

// "%-N.Ns" of a text's Windows-1252 bytes.
std::string ajusta(const QString& texto, std::size_t n) {
    std::string bytes = bytes1252(texto).substr(0, n);
    bytes.resize(n, ' ');
    return bytes;
}

// A line key as the list keeps it: "%-5.5s".
QString claveLinea(const QString& texto) {
    return texto.left(5).leftJustified(5, u' ');
}

// Copied with memcpy because a field inside the packed record need not be aligned for a double.
// The caller must pass an offset with eight bytes left in the record.
double real(const char* r, int at) {
    double v = 0;
    std::memcpy(&v, r + at, sizeof v);
    return v;
}

// The comparison codes of the stock and annual-sales filters.
bool compara(double valor, int incluye, double umbral) {
    switch (incluye) {
        case 0:
            return true;
        case 1:
            return valor == umbral;
        case 2:
            return valor > umbral;
        case 3:
            return valor >= umbral;
        case 4:
            return valor < umbral;
        case 5:
            return valor <= umbral;
        default:
            return false;
    }
}

// A threshold as a whole number (an empty or non-numeric text counts as 0).
double umbral(const QString& texto) {
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Needs a valid date; enRango checks isValid before each call.
std::chrono::sys_days dia(const QDate& fecha) {
    return std::chrono::sys_days(std::chrono::year_month_day(
        std::chrono::year(fecha.year()), std::chrono::month(static_cast<unsigned>(fecha.month())),
        std::chrono::day(static_cast<unsigned>(fecha.day()))));
}

// A date range filter: 0 from only, 1 to only, 2 both, 3 none.
bool enRango(const char* fechaVaro, int tipo, const std::optional<QDate>& desde,
             const std::optional<QDate>& hasta) {
    if (tipo == 3)
        return true;
    // Comes after the "no range" test, so a product that was never bought or sold still passes
    // when no range is asked for.
    if (FechaVaroVacia(fechaVaro))
        return false;
    std::chrono::sys_days fecha;
    try {
        fecha = std::chrono::sys_days(FechaVaroAFecha(fechaVaro));
    } catch (const std::exception&) {
        return false;
    }
    // A missing or invalid limit leaves its side open, and both limits are inclusive. With type 2
    // and only a first date of 1 March, the filter works like type 0 and keeps 1 March itself.
    const bool despues = !desde || !desde->isValid() || dia(*desde) <= fecha;
    const bool antes = !hasta || !hasta->isValid() || fecha <= dia(*hasta);
    switch (tipo) {
        case 0:
            return despues;
        case 1:
            return antes;
        case 2:
            return despues && antes;
        default:
            return false;
    }
}

}  // namespace

void MarcaActualizaPrecio(const QString& dirTienda) {
    TiendaIni(dirTienda).SetActualizaPrecio(true);
}

bool CoincideMascara(const QString& mascara, const QString& linea) {
    const QString m = mascara.left(5).leftJustified(5, u'?');
    const QString l = claveLinea(linea);
    for (int i = 0; i < 5; ++i)
        if (m[i] != u'?' && m[i] != l[i])
            return false;
    return true;
}

bool PasaFiltro(const char* r, const OpcionesInventario& o) {
    const FiltrosProductos& f = o.filtros;
    // With filtering off nothing else is looked at, not even the chosen lines; GuardaOpciones
    // always saves it switched on.
    if (!f.filtrado)
        return true;
    const std::string_view clave(r + p::kClave, p::kLargoClave);
    const QString inicial = sinComillas(f.cveArticuloInicial);
    const QString final = sinComillas(f.cveArticuloFinal);
    // Both sides are 16 bytes wide, so blanks take part in the order: an upper limit "A5" is "A5"
    // plus 14 blanks, and the key "A50" lies above it. The padded string is a temporary that lives
    // only to the end of this condition, so the view on it must not be kept in a variable.
    if (!inicial.isEmpty() && clave < std::string_view(ajusta(inicial, p::kLargoClave)))
        return false;
    if (!final.isEmpty() && clave > std::string_view(ajusta(final, p::kLargoClave)))
        return false;
    switch (r[p::kTipo]) {
        case 'I':
            if (!f.productos)
                return false;
            break;
        case 'K':
            if (!f.kits)
                return false;
            break;
        case 'S':
            if (!f.servicios)
                return false;
            break;
        default:
            break;
    }
    if (f.numerosDeSerie && r[p::kNumerosSerie] == 'N')
        return false;
    // Tests the stock the ERP record carries. The stock of the chosen warehouse replaces it only
    // later, in importa, after the filters have passed.
    if (!compara(real(r, p::kExistencia), f.existenciaIncluye, umbral(f.existenciaCantidad)))
        return false;
    if (!compara(real(r, p::kVentaAnual), f.ventaAnualIncluye, umbral(f.ventaAnualCantidad)))
        return false;
    std::string_view linea(r + p::kLinea, p::kLargoLinea);
    // The field may end in a null or fill its whole width; without a null, find answers npos and
    // the full width is kept. claveLinea then pads it, so "AB" plus a null compares equal to the
    // listed "AB   ".
    linea = linea.substr(0, linea.find('\0'));
    const QString textoLinea = claveLinea(QString::fromStdString(sa::win::cp1252::toUtf8(linea)));
    // A product without a line is decided here alone; the masks are not tried, so a mask of
    // question marks does not bring it in.
    if (textoLinea.trimmed().isEmpty()) {
        if (!o.lineas.contains(QString::fromLatin1(importainventario::kSinLinea)))
            return false;
    } else if (!o.lineas.contains(textoLinea)) {
        bool coincide = false;
        for (const QString& m : o.mascaras)
            if (!m.trimmed().isEmpty() && CoincideMascara(m.trimmed(), textoLinea)) {
                coincide = true;
                break;
            }
        if (!coincide)
            return false;
    }
    if (!enRango(r + p::kUltimaCompra, f.tipoRangoUltimaCompra, f.ultimaCompraFechaInicial,
                 f.ultimaCompraFechaFinal))
        return false;
    return enRango(r + p::kUltimaVenta, f.tipoRangoUltimaVenta, f.ultimaVentaFechaInicial,
                   f.ultimaVentaFechaFinal);
}

// The store database and the cursor are kept by reference and must outlive this object, because
// its destructor still commits the open batch and closes the cursor.
ImportaInventarioData::ImportaInventarioData(sa::tabledb::Database& tienda, CursorVaro& cursor,
                                             QString dirTienda, Clasificador clasifica,
                                             LectorExistencia existencia)
    : m_tienda(tienda),
      m_cursor(cursor),
      m_dirTienda(std::move(dirTienda)),
      m_clasifica(std::move(clasifica)),
      m_existencia(std::move(existencia)) {}

ImportaInventarioData::~ImportaInventarioData() {
    Termina();
}

QStringList ImportaInventarioData::LineasErp() {
    QStringList lineas;
    // The product run walks this same cursor, so reading the lines between Prepara and the last
    // Paso would close the products under it.
    m_cursor.Cierra();
    try {
        if (m_cursor.Abre(entidad::Lineas)) {
            m_cursor.Primero();
            // The first record is read before Siguiente is asked, which relies on Abre answering
            // false when the entity has no records, as Prepara does too.
            do {
                const std::string registro(m_cursor.Registro(), sa::mapeo::catalogo::linea::kLargo);
                lineas << claveLinea(sa::mapeo::catalogo::ClaveLinea(registro));
            } while (m_cursor.Siguiente());
        }
    } catch (...) {
        m_cursor.Cierra();
        throw;
    }
    m_cursor.Cierra();
    return lineas;
}

OpcionesInventario ImportaInventarioData::CargaOpciones(const QStringList& lineasErp) {
    TiendaIni ini(m_dirTienda);
    OpcionesInventario o;
    // On first use the defaults are written and then read back below, so a new store and an old
    // one take the same path.
    if (!ini.ini().sectionExists(QString::fromLatin1(kSeccionImportar))) {
        ini.GrabaFiltrosProductos(o.filtros);
        ini.SetAsignarObservaciones(true);
    }
    if (!ini.HayLineasImportacion())
        ini.GrabaLineasImportacion(lineasErp);
    o.filtros = ini.LeeFiltrosProductos();
    o.filtros.cveArticuloInicial = sinComillas(o.filtros.cveArticuloInicial);
    o.filtros.cveArticuloFinal = sinComillas(o.filtros.cveArticuloFinal);
    o.asignarObservaciones = ini.AsignarObservaciones(true);
    // Accepts both forms of the list: the bare keys written above from the ERP's lines and the
    // quoted ones GuardaOpciones writes. Each is padded again to five, since PasaFiltro looks for
    // an exact match.
    for (const QString& linea : ini.LineasImportacion())
        o.lineas << claveLinea(sinComillas(linea));
    // The masks and the price list are only read here; GuardaOpciones saves neither.
    o.mascaras = ini.LineasAdicionales();
    o.listaPrecio = static_cast<int>(ini.Precio());
    return o;
}

void ImportaInventarioData::GuardaOpciones(const OpcionesInventario& o) {
    TiendaIni ini(m_dirTienda);
    FiltrosProductos f = o.filtros;
    f.filtrado = true;
    ini.GrabaFiltrosProductos(f);
    ini.SetAsignarObservaciones(o.asignarObservaciones);
    QStringList lineas;
    // Quoted, so that the blank key of "Sin línea" survives the file.
    for (const QString& linea : o.lineas)
        lineas << u'\'' + claveLinea(linea) + u'\'';
    // The old list is cleared before the new one is numbered from 1: after eight saved lines, a
    // new choice of three must not leave entries 4 to 8 behind.
    ini.ini().eraseSection(QStringLiteral("IMPORTARPRODUCTOS_LINEAS"));
    ini.GrabaLineasImportacion(lineas);
}

PreparacionInventario ImportaInventarioData::Prepara(const OpcionesInventario& opciones,
                                                     int categoria, short almacen) {
    // Ends an earlier run first, committing its batch and freeing the cursor and tables, before
    // the state below is overwritten.
    Termina();
    m_opciones = opciones;
    m_categoria = categoria;
    m_almacen = almacen;
    m_cancelado = false;
    m_importados = 0;
    const bool hay = m_cursor.Abre(entidad::Productos);
    m_productos = std::make_unique<Table>(m_tienda, QStringLiteral("PRODUCTOS"));
    m_productos->open();
    m_bitacora = std::make_unique<sa::changelog::TdtmBitacora>(m_tienda);
    m_bitacora->tblProducto().open();
    // The key table is bound outside this object, and AgregaProductoDeVaro depends on it for each
    // added product. Termina releases the binding.
    AbreTablaFonetica(*m_productos, static_cast<int>(TipoFonetica::Productos));
    PreparacionInventario prep;
    if (hay) {
        // The end is one past the count: 120 products give the range 1 to 121 and an m_ultimo of
        // 120, the value Paso leaves in the counter at the end.
        prep.ultimo = m_cursor.Cuenta() + 1;
        prep.texto = QString::fromUtf8(importainventario::kImportando);
        m_cursor.Primero();
    } else {
        prep.ultimo = prep.primero;
        prep.texto = QString::fromUtf8(importainventario::kSinRegistros);
    }
    m_ultimo = prep.ultimo - prep.primero;
    m_texto = prep.texto;
    return prep;
}

void ImportaInventarioData::Paso(int& contador, bool& cancelar) {
    // A cancel takes effect here, between two records, so the product in hand is finished first
    // and the batch is committed with it.
    if (m_cancelado || !m_productos) {
        confirmaLote();
        cancelar = true;
        return;
    }
    // The link's record lives until the next cursor call: keep a copy.
    std::string registro(m_cursor.Registro(), p::kLargo);
    if (PasaFiltro(registro.data(), m_opciones))
        importa(std::move(registro));
    if (m_cursor.Siguiente()) {
        ++contador;
    } else {
        // Sets the counter outright, so it ends at the expected value even if the walk met a
        // different number of records than Cuenta gave. The closing text is set after the commit,
        // so a commit that throws does not leave the success message.
        contador = m_ultimo;
        cancelar = true;
        confirmaLote();
        m_texto = QString::fromUtf8(importainventario::kImportado);
    }
}

void ImportaInventarioData::importa(std::string registro) {
    const std::string claveVaro = registro.substr(p::kClave, p::kLargoClave);
    if (m_almacen != 0) {
        double existencia = 0;
        // No stock in the warehouse, or no reader to ask, skips the product before any transaction
        // is opened.
        if (!m_existencia || !m_existencia(claveVaro, m_almacen, existencia))
            return;
        std::memcpy(registro.data() + p::kExistencia, &existencia, sizeof existencia);
    }
    const QString clave = sa::mapeo::ClaveProducto(registro.data());
    // The batch opens with the first product that gets this far, and it must exist before the
    // product's own transaction so that the latter nests inside it.
    if (!m_lote)
        m_lote.emplace(m_tienda);
    // The product's own level inside the batch: whatever fails takes back this
    // product alone.
    Transaction producto(m_tienda);
    const bool nuevo = AgregaProductoDeVaro(
        *m_productos, registro.data(), m_opciones.listaPrecio, *m_bitacora, [&] {
            return m_opciones.asignarObservaciones ? ObservacionProducto(m_cursor, registro.data())
                                                   : QString();
        });
    // A false answer means either that the store already holds the product or that mapping failed;
    // looking up the key tells them apart. A product already there goes on to be placed in the
    // category.
    if (!nuevo && !m_productos->findKey({clave})) {
        // The mapper failed on this product: nothing of it is kept.
        producto.rollback();
        return;
    }
    if (m_clasifica)
        m_clasifica(clave, m_categoria);
    // The inner level has to close before confirmaLote may commit the batch around it. The 500th
    // product triggers that commit, and the 501st opens a new batch.
    producto.commit();
    ++m_importados;
    if (++m_enLote >= kLote)
        confirmaLote();
}

bool AgregaProductoDeVaro(Table& productos, const char* registro, int listaPrecio,
                          sa::changelog::TdtmBitacora& bitacora,
                          const std::function<QString()>& observacion) {
    if (!sa::mapeo::AgregaProducto(productos, registro, listaPrecio))
        return false;
    const QString clave = sa::mapeo::ClaveProducto(registro);
    // Read from the row AgregaProducto has just added, so the phonetic keys follow the description
    // as stored. This relies on the table still standing on that row.
    const QString descripcion = productos.field(QStringLiteral("DESCRIP_CORT")).asString();
    addPhoneticKeysOfNewOwner(descripcion, clave);
    bitacora.RegistraProducto(clave, sa::changelog::Movimiento::Alta, true);
    const QString texto = observacion ? observacion() : QString();
    // The row is looked up again before editing, as the calls since the insert may have moved the
    // table.
    if (!texto.isEmpty() && productos.findKey({clave})) {
        productos.edit();
        productos.setValue(QStringLiteral("DESCRIP_LAR1"), texto);
        productos.post();
    }
    return true;
}

QString ObservacionProducto(CursorVaro& cursor, const char* registro) {
    std::int32_t numero = 0;
    std::memcpy(&numero, registro + p::kObservacion, sizeof numero);
    if (numero == 0)
        return {};
    const char* texto = cursor.Observacion(numero);
    // The cut comes after the conversion, so it counts characters and cannot split an accented
    // letter.
    return texto ? QString::fromStdString(sa::win::cp1252::toUtf8(texto)).left(255) : QString();
}

void ImportaInventarioData::confirmaLote() {
    // Reset before the commit, so the next batch counts from zero even when this one throws.
    m_enLote = 0;
    if (!m_lote)
        return;
    // A commit that fails has ended the batch all the same.
    try {
        m_lote->commit();
    } catch (...) {
        m_lote.reset();
        throw;
    }
    m_lote.reset();
}

// Uses a table of its own, so it works without a run in progress and does not move the run's
// position in PRODUCTOS.
long long ImportaInventarioData::ProductosEnTienda() {
    Table productos(m_tienda, QStringLiteral("PRODUCTOS"));
    productos.open();
    return productos.recordCount();
}

// Can be called repeatedly: Prepara and the destructor both do, and each step copes with having
// nothing to end. Failures stop here because a destructor must not throw.
void ImportaInventarioData::Termina() {
    // The products of the open batch are whole (a failed one took itself back).
    try {
        confirmaLote();
    } catch (const std::exception&) {
        m_lote.reset();
    }
    try {
        m_cursor.Cierra();
    } catch (const std::exception&) {
    }
    // The phonetic binding was made on this table, so it is released before the table is
    // destroyed, and only when a run had opened one.
    if (m_productos) {
        LiberaTablaFonetica();
        m_productos.reset();
    }
    m_bitacora.reset();
}

}  // namespace sa::storeadmin
