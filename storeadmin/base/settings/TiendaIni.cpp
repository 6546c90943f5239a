#include "settings/TiendaIni.h"

#include "settings/IniComun.h"

#include <algorithm>

namespace sa::storeadmin {

using namespace detail;
using sa::win::IniDocument;

namespace {

const char* const kTray = "TRAY_Mercalo_Varo";
const char* const kTransmision = "TRANSMISION";
const char* const kImportar = "IMPORTARPRODUCTOS";
const char* const kLineas = "IMPORTARPRODUCTOS_LINEAS";
const char* const kLineasAdicionales = "LINEASADICIONALES";
const char* const kTemp = "TEMP";
const char* const kImagenes = "IMAGENES";
const char* const kCatTipo = "CATEGORIZACION_TIPO";
const char* const kCatAutomatica = "CATEGORIZACION_AUTOMATICA";
const char* const kCatFilas = "CATEGORIZACION_FILAS";
const char* const kQuienesSomos = "ENVIA_QUIENESSOMOS";

// Article keys keep their blanks between single quotes; the reader drops the quotes.
QString entreComillas(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

}  // namespace

TiendaIni::TiendaIni(const QString& storeFolder) : m_ini(abreIni(storeFolder, kNombre)) {}

HorarioSincronizador TiendaIni::LeeHorario() const {
    IniDocument doc = m_ini.file().load();
    HorarioSincronizador h;
    h.manual = booleano(doc, kTray, "Manual", h.manual);
    h.automatico = booleano(doc, kTray, "Auto", h.automatico);
    h.patronTiempo = texto(doc, kTray, "PatronTiempo", h.patronTiempo);
    h.intervalo = entero(doc, kTray, "Intervalo", h.intervalo);
    return h;
}

void TiendaIni::GrabaHorario(const HorarioSincronizador& h) {
    m_ini.update([&](IniDocument& doc) {
        pon(doc, kTray, "Manual", h.manual);
        pon(doc, kTray, "Auto", h.automatico);
        pon(doc, kTray, "PatronTiempo", h.patronTiempo);
        pon(doc, kTray, "Intervalo", h.intervalo);
    });
}

bool TiendaIni::Prioridad() const {
    return m_ini.readBool(kTray, "Prioridad", false);
}

void TiendaIni::SetPrioridad(bool value) {
    m_ini.writeBool(kTray, "Prioridad", value);
}

void TiendaIni::SetCambiar(bool value) {
    m_ini.writeBool(kTray, "CAMBIAR", value);
}

bool TiendaIni::AplicaCambiar() {
    bool cambiar = false;
    m_ini.update([&](IniDocument& doc) {
        cambiar = booleano(doc, kTray, "CAMBIAR", false);
        if (!cambiar)
            return;
        pon(doc, kTray, "Manual", false);
        pon(doc, kTray, "Auto", true);
        doc.removeKey(kTray, "CAMBIAR");
    });
    return cambiar;
}

QString TiendaIni::UsuarioErpSync(const QString& usuario) const {
    return m_ini.readString(kTray, QStringLiteral("Usuario_") + usuario);
}

void TiendaIni::SetUsuarioErpSync(const QString& usuario, const QString& mascara) {
    m_ini.writeString(kTray, QStringLiteral("Usuario_") + usuario, mascara);
}

QString TiendaIni::FechaErpSync(const QString& conjunto) const {
    return m_ini.readString(kTray, QStringLiteral("Fecha_") + conjunto);
}

void TiendaIni::SetFechaErpSync(const QString& conjunto, const QString& fecha) {
    m_ini.writeString(kTray, QStringLiteral("Fecha_") + conjunto, fecha);
}

bool TiendaIni::TransmiteTodo() const {
    return m_ini.readBool(kTransmision, "TODO", false);
}

void TiendaIni::SetTransmiteTodo(bool value) {
    m_ini.writeBool(kTransmision, "TODO", value);
}

bool TiendaIni::GrabaClientesAutomatico() const {
    return m_ini.readBool(kTransmision, "GrabaClientesAutomatico", false);
}

void TiendaIni::SetGrabaClientesAutomatico(bool value) {
    m_ini.writeBool(kTransmision, "GrabaClientesAutomatico", value);
}

PrecioStoreAdmin TiendaIni::Precio() const {
    int value = m_ini.readInteger(kImportar, "PrecioStoreAdmin", 0);
    if (value < 0 || value > 4)
        value = 0;
    return static_cast<PrecioStoreAdmin>(value);
}

void TiendaIni::SetPrecio(PrecioStoreAdmin precio) {
    m_ini.writeInteger(kImportar, "PrecioStoreAdmin", static_cast<int>(precio));
}

bool TiendaIni::ActualizaPrecio() const {
    return m_ini.readBool(kImportar, "ActualizaPrecio", false);
}

void TiendaIni::SetActualizaPrecio(bool value) {
    m_ini.writeBool(kImportar, "ActualizaPrecio", value);
}

bool TiendaIni::AsignarObservaciones(bool defaultValue) const {
    return m_ini.readBool(kImportar, "AsignarObservaciones", defaultValue);
}

void TiendaIni::SetAsignarObservaciones(bool value) {
    m_ini.writeBool(kImportar, "AsignarObservaciones", value);
}

FiltrosProductos TiendaIni::LeeFiltrosProductos() const {
    IniDocument doc = m_ini.file().load();
    FiltrosProductos f;
    f.filtrado = booleano(doc, kImportar, "FILTRADO", f.filtrado);
    f.productos = booleano(doc, kImportar, "Productos", f.productos);
    f.servicios = booleano(doc, kImportar, "Servicios", f.servicios);
    f.kits = booleano(doc, kImportar, "Kits", f.kits);
    f.numerosDeSerie = booleano(doc, kImportar, "NumerosDeSerie", f.numerosDeSerie);
    f.cveArticuloInicial = texto(doc, kImportar, "CveArticuloInicial");
    f.cveArticuloFinal = texto(doc, kImportar, "CveArticuloFinal");
    f.existenciaCantidad = texto(doc, kImportar, "ExistenciaCantidad");
    f.ventaAnualCantidad = texto(doc, kImportar, "VentaAnualCantidad");
    f.existenciaIncluye = entero(doc, kImportar, "ExistenciaIncluye", 0);
    f.ventaAnualIncluye = entero(doc, kImportar, "VentaAnualIncluye", 0);
    f.tipoRangoUltimaCompra = entero(doc, kImportar, "TipoRangoUltimaCompra", 3);
    f.tipoRangoUltimaVenta = entero(doc, kImportar, "TipoRangoUltimaVenta", 3);
    f.ultimaCompraFechaInicial = fecha(texto(doc, kImportar, "UltimaCompraFechaInicial"));
    f.ultimaCompraFechaFinal = fecha(texto(doc, kImportar, "UltimaCompraFechaFinal"));
    f.ultimaVentaFechaInicial = fecha(texto(doc, kImportar, "UltimaVentaFechaInicial"));
    f.ultimaVentaFechaFinal = fecha(texto(doc, kImportar, "UltimaVentaFechaFinal"));
    return f;
}

void TiendaIni::GrabaFiltrosProductos(const FiltrosProductos& f) {
    m_ini.update([&](IniDocument& doc) {
        pon(doc, kImportar, "FILTRADO", f.filtrado);
        pon(doc, kImportar, "Productos", f.productos);
        pon(doc, kImportar, "Servicios", f.servicios);
        pon(doc, kImportar, "Kits", f.kits);
        pon(doc, kImportar, "NumerosDeSerie", f.numerosDeSerie);
        pon(doc, kImportar, "CveArticuloInicial", entreComillas(f.cveArticuloInicial));
        pon(doc, kImportar, "CveArticuloFinal", entreComillas(f.cveArticuloFinal));
        pon(doc, kImportar, "ExistenciaCantidad", f.existenciaCantidad);
        pon(doc, kImportar, "VentaAnualCantidad", f.ventaAnualCantidad);
        pon(doc, kImportar, "ExistenciaIncluye", f.existenciaIncluye);
        pon(doc, kImportar, "VentaAnualIncluye", f.ventaAnualIncluye);
        pon(doc, kImportar, "TipoRangoUltimaCompra", f.tipoRangoUltimaCompra);
        pon(doc, kImportar, "TipoRangoUltimaVenta", f.tipoRangoUltimaVenta);
        pon(doc, kImportar, "UltimaCompraFechaInicial", textoFecha(f.ultimaCompraFechaInicial));
        pon(doc, kImportar, "UltimaCompraFechaFinal", textoFecha(f.ultimaCompraFechaFinal));
        pon(doc, kImportar, "UltimaVentaFechaInicial", textoFecha(f.ultimaVentaFechaInicial));
        pon(doc, kImportar, "UltimaVentaFechaFinal", textoFecha(f.ultimaVentaFechaFinal));
    });
}

QStringList TiendaIni::LineasImportacion() const {
    return lista(m_ini.file().load(), kLineas);
}

bool TiendaIni::HayLineasImportacion() const {
    return m_ini.sectionExists(kLineas);
}

void TiendaIni::GrabaLineasImportacion(const QStringList& lineas) {
    m_ini.update([&](IniDocument& doc) { ponLista(doc, kLineas, lineas); });
}

QStringList TiendaIni::LineasAdicionales() const {
    IniDocument doc = m_ini.file().load();
    QStringList out;
    for (int i = 1; i <= 5; ++i)
        out << texto(doc, kLineasAdicionales, QString::number(i));
    return out;
}

void TiendaIni::GrabaLineasAdicionales(const QStringList& mascaras) {
    m_ini.update([&](IniDocument& doc) {
        for (int i = 1; i <= 5; ++i)
            pon(doc, kLineasAdicionales, QString::number(i),
                i <= mascaras.size() ? mascaras[i - 1] : QString());
    });
}

void TiendaIni::SetSoloInventario(bool value) {
    m_ini.writeBool(kTemp, "SOLO_INV", value);
}

bool TiendaIni::TomaSoloInventario() {
    bool solo = false;
    m_ini.update([&](IniDocument& doc) {
        solo = booleano(doc, kTemp, "SOLO_INV", false);
        doc.removeSection(kTemp);
    });
    return solo;
}

QString TiendaIni::RutaImagenes(const QString& defaultValue) const {
    return sa::win::normalizedPath(m_ini.readString(kImagenes, "Ruta", defaultValue));
}

void TiendaIni::SetRutaImagenes(const QString& folder) {
    m_ini.writeString(kImagenes, "Ruta", folder);
}

Categorizacion TiendaIni::LeeCategorizacion() const {
    IniDocument doc = m_ini.file().load();
    Categorizacion c;
    c.producto = booleano(doc, kCatTipo, "PRODUCTO", false);
    c.linea = booleano(doc, kCatTipo, "LINEA", false);
    c.personalizada = booleano(doc, kCatTipo, "PERSONALIZADA", false);
    c.columnas = entero(doc, kCatAutomatica, "COLUMNAS", 0);
    c.filas = entero(doc, kCatAutomatica, "FILAS", 0);
    c.renglones = lista(doc, kCatFilas);
    return c;
}

void TiendaIni::GrabaCategorizacion(const Categorizacion& c) {
    m_ini.update([&](IniDocument& doc) {
        pon(doc, kCatTipo, "PRODUCTO", c.producto);
        pon(doc, kCatTipo, "LINEA", c.linea);
        pon(doc, kCatTipo, "PERSONALIZADA", c.personalizada);
        pon(doc, kCatAutomatica, "COLUMNAS", c.columnas);
        pon(doc, kCatAutomatica, "FILAS", c.filas);
        ponLista(doc, kCatFilas, c.renglones);
    });
}

QStringList TiendaIni::LeeLista(const QString& seccion) const {
    return lista(m_ini.file().load(), seccion);
}

void TiendaIni::GrabaLista(const QString& seccion, const QStringList& valores) {
    m_ini.update([&](IniDocument& doc) { ponLista(doc, seccion, valores); });
}

namespace {

const char* const kVariablesPredeterminadas[] = {"ENVIOVARO", "MONTO",    "PESO",
                                                 "VOLUMEN",   "PARTIDAS", "CANTIDAD"};

const char* const kFormulasPredeterminadas[][2] = {
    {"ENVIOVARO",
     "Cobrar el precio del servicio usado como partida de envío o flete en los pedidos"},
    {"MONTO*0.02", "Cobrar el 2% sobre el monto del pedido"},
    {"MAX(PESO*5, VOLUMEN*3)",
     "Cobrar de acuerdo a lo que cueste más entre el peso o el volumen (en esta fórmula se "
     "considera cada unidad de peso a 5 pesos y cada unidad de volumen a 3 pesos)"},
    {"PESO*5",
     "Cobrar de acuerdo al precio por peso (en este ejemplo a se considera cada unidad de "
     "peso a 5 pesos)"},
    {"VOLUMEN*3",
     "Cobrar de acuerdo al precio por volumen ocupado (en este ejemplo se considera cada "
     "unidad de volumen a 3 pesos)"},
};

void ponCatalogo(IniDocument& doc, const QList<QPair<QString, QString>>& formulas) {
    doc.removeSection(TiendaIni::kFormulasExp);
    doc.removeSection(TiendaIni::kFormulasTexto);
    for (qsizetype i = 0; i < formulas.size(); ++i) {
        const QString clave = QString::number(i + 1);
        pon(doc, TiendaIni::kFormulasExp, clave, formulas[i].first);
        pon(doc, TiendaIni::kFormulasTexto, clave, formulas[i].second);
    }
}

bool seccionVacia(const IniDocument& doc, const char* seccion) {
    return doc.keyNames(seccion).empty();
}

}  // namespace

QStringList TiendaIni::LeeVariablesFormulas() {
    if (!m_ini.file().exists())
        return {};
    m_ini.update([&](IniDocument& doc) {
        if (doc.hasSection(kFormulasVariables))
            return;
        int clave = 0;
        for (const char* variable : kVariablesPredeterminadas)
            pon(doc, kFormulasVariables, QString::number(++clave), QString::fromUtf8(variable));
    });
    const IniDocument doc = m_ini.file().load();
    const std::size_t cuantas = doc.keyNames(kFormulasVariables).size();
    QStringList variables;
    for (std::size_t i = 1; i <= cuantas; ++i)
        variables << texto(doc, kFormulasVariables, QString::number(i));
    return variables;
}

QStringList TiendaIni::LeeNombresEnvio() {
    static const char* const kNombres[] = {"Carga aerea", "Carga consolidada", "Mensajería",
                                           "Terrestre"};
    if (!m_ini.file().exists() || seccionVacia(m_ini.file().load(), kEnviosDesc)) {
        m_ini.update([&](IniDocument& doc) {
            if (!seccionVacia(doc, kEnviosDesc))
                return;
            int clave = 0;
            for (const char* nombre : kNombres)
                pon(doc, kEnviosDesc, QString::number(++clave), QString::fromUtf8(nombre));
        });
    }
    QStringList nombres;
    for (const auto& [clave, valor] : m_ini.file().load().entries(kEnviosDesc))
        nombres << sa::win::toQString(valor);
    return nombres;
}

void TiendaIni::AgregaNombreEnvio(const QString& nombre) {
    m_ini.update([&](IniDocument& doc) {
        bool existe = false;
        long long mayor = 0;
        for (const auto& [clave, valor] : doc.entries(kEnviosDesc)) {
            const QString texto = sa::win::toQString(valor);
            if (texto.isEmpty()) {
                doc.removeKey(kEnviosDesc, clave);
                continue;
            }
            existe = existe || texto.compare(nombre, Qt::CaseInsensitive) == 0;
            bool numero = false;
            const long long n = sa::win::toQString(clave).toLongLong(&numero);
            if (numero)
                mayor = std::max(mayor, n);
        }
        if (!existe && !seccionVacia(doc, kEnviosDesc))
            pon(doc, kEnviosDesc, QString::number(mayor + 1), nombre);
    });
}

QList<QPair<QString, QString>> TiendaIni::LeeCatalogoFormulas() {
    const IniDocument actual = m_ini.file().load();
    if (!m_ini.file().exists() || seccionVacia(actual, kFormulasExp) ||
        seccionVacia(actual, kFormulasTexto)) {
        m_ini.update([&](IniDocument& doc) {
            if (!seccionVacia(doc, kFormulasExp) && !seccionVacia(doc, kFormulasTexto))
                return;
            QList<QPair<QString, QString>> predeterminadas;
            for (const auto& [formula, descripcion] : kFormulasPredeterminadas)
                predeterminadas.append(
                    {QString::fromUtf8(formula), QString::fromUtf8(descripcion)});
            ponCatalogo(doc, predeterminadas);
        });
    }
    const IniDocument doc = m_ini.file().load();
    QList<QPair<QString, QString>> formulas;
    for (const auto& [clave, valor] : doc.entries(kFormulasExp))
        formulas.append({QString::fromStdString(valor),
                         texto(doc, kFormulasTexto, QString::fromStdString(clave))});
    return formulas;
}

void TiendaIni::GrabaCatalogoFormulas(const QList<QPair<QString, QString>>& formulas) {
    m_ini.update([&](IniDocument& doc) { ponCatalogo(doc, formulas); });
}

QStringList TiendaIni::QuienesSomos() const {
    return lista(m_ini.file().load(), kQuienesSomos);
}

void TiendaIni::AgregaQuienesSomos(const QString& archivo) {
    m_ini.update([&](IniDocument& doc) {
        QStringList actuales = lista(doc, kQuienesSomos);
        pon(doc, kQuienesSomos, QString::number(actuales.size() + 1), archivo);
    });
}

void TiendaIni::BorraQuienesSomos() {
    m_ini.eraseSection(kQuienesSomos);
}

}  // namespace sa::storeadmin
