#include "posteo/GrabaPedido.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "changelog/MBitacora.h"
#include "interfaz/Interfaz.h"
#include "messages/MessageService.h"
#include "posteo/DatosTienda.h"
#include "posteo/PosteosVaro.h"
#include "posteo/RegistrosVaro.h"
#include "redondeo/Matematicas.h"
#include "tabledb/TableDb.h"
#include "win/Cp1252.h"

namespace sa::storeadmin {

using sa::tabledb::Field;
using sa::tabledb::Table;
namespace ui = sa::ui;

namespace {

constexpr int kPagoCredito = 5;
constexpr short kEntidadClientes = 3;
constexpr const char* kMostrador = "MOSTR";
constexpr int kEstatusGrabado = 3;
// The ERP link's own answer for a customer that is not in its index.
constexpr const char* kClienteDesconocido =
    "No fue encontrado el Cliente solicitado dentro del índice.";
constexpr std::int32_t kErrorClienteDesconocido = 110;

// Amounts are read as fixed-point with four decimals and handed over as doubles.
double dinero(const Field& f) {
    return sa::tabledb::Currency::fromDouble(f.asFloat()).toDouble();
}

std::chrono::year_month_day fecha(const QDate& d) {
    return std::chrono::year_month_day{std::chrono::year{d.year()},
                                       std::chrono::month{static_cast<unsigned>(d.month())},
                                       std::chrono::day{static_cast<unsigned>(d.day())}};
}

// A tax rate: 0 when it is 0 within the two-decimal tolerance.
float tasa(double valor) {
    return Igual2Dec(valor, 0.0) ? 0.0f : static_cast<float>(valor);
}

char aplicaA(const QString& codigo) {
    if (codigo == u'1')
        return 1;
    if (codigo == u'2')
        return 2;
    if (codigo == u'3')
        return 3;
    return 0;
}

// "%-N.Ns" in Windows-1252 bytes.
std::string ancho(const QString& texto, std::size_t n) {
    std::string r(n, ' ');
    campo::Texto(r.data(), 0, n, texto.toStdString());
    return r;
}

// A text cut to 255 characters, as 1252 bytes, with its terminating NUL.
std::string observacion(const QString& texto) {
    std::string bytes = sa::win::cp1252::fromUtf8(texto.left(255).toStdString()).bytes;
    bytes.push_back('\0');
    return bytes;
}

// The tables of one posting, in its own session.
struct Tablas {
    sa::tabledb::Session sesion{QStringLiteral("GPedidos")};
    sa::tabledb::Database registro;
    sa::tabledb::Database tienda;
    Table pedidos{tienda, QStringLiteral("PEDIDOS")};
    Table partidas{tienda, QStringLiteral("PARTIDAS")};
    Table productos{tienda, QStringLiteral("PRODUCTOS")};
    Table monedas{tienda, QStringLiteral("MONEDAS")};
    Table pagos{tienda, QStringLiteral("PAGOS")};
    Table tpagos{tienda, QStringLiteral("TPAGOS")};
    Table visitantes{tienda, QStringLiteral("VISITANTES")};
    Table clientes{tienda, QStringLiteral("CLIENTES")};
    Table bpedidos{tienda, QStringLiteral("BPEDIDOS")};
    Table tiendas{registro, QStringLiteral("TIENDAS")};

    Tablas(const QString& dirRegistro, const QString& dirTienda)
        : registro(sesion, dirRegistro), tienda(sesion, dirTienda) {
        for (Table* t : {&pedidos, &partidas, &productos, &monedas, &pagos, &tpagos, &visitantes,
                         &clientes, &bpedidos, &tiendas})
            t->open();
    }
};

// Leaves the order row out of edit mode when the posting ends: it was not changed
// unless the result was posted, so giving the lock back is all that is left.
struct LiberaPedido {
    Table& pedidos;
    ~LiberaPedido() {
        try {
            if (pedidos.state() == sa::tabledb::TableState::Edit)
                pedidos.cancel();
        } catch (...) {
        }
    }
};

// A text without its leading and trailing blanks.
std::string_view sinBlancos(std::string_view t) {
    const auto i = t.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return {};
    return t.substr(i, t.find_last_not_of(' ') - i + 1);
}

// Whether an ERP order document (header and lines, as the ERP's reader gives it) is
// the one this posting writes: numbered `numero` when the posting chose the number
// (blank: any number the ERP gave), with this customer, order key, order date and the
// same product, quantity and price in each line the posting sends. Another store
// posting into the same company writes its order under its own number, or with its
// own lines: its document is never taken for this one.
bool esDocumentoDelPosteo(const char* r, const Pedido& h, const std::vector<Partida>& renglones,
                          const std::string& numero) {
    if (r[0] != '1' || r[1] != 'P')
        return false;
    if (!numero.empty() && sinBlancos(std::string_view(r + 2, 7)) != sinBlancos(numero))
        return false;
    if (std::memcmp(r + 9, h.data() + 9, 5) != 0 || std::memcmp(r + 21, h.data() + 21, 7) != 0 ||
        std::memcmp(r + 28, h.data() + 28, 3) != 0)
        return false;
    std::int16_t enviadas = 0, escritas = 0;
    std::memcpy(&enviadas, h.data() + 122, 2);
    std::memcpy(&escritas, r + 122, 2);
    // The ERP adds the lines of kits after the lines it was given.
    if (escritas < enviadas || static_cast<std::size_t>(enviadas) > renglones.size())
        return false;
    for (std::int16_t i = 0; i < enviadas; ++i) {
        const char* l = r + static_cast<std::size_t>(varo::kPedido) * (1 + i);
        const char* s = renglones[static_cast<std::size_t>(i)].data();
        if (std::memcmp(l + 9, s + 9, 16) != 0 || std::memcmp(l + 25, s + 25, 8) != 0 ||
            std::memcmp(l + 41, s + 41, 8) != 0)
            return false;
    }
    return true;
}

// The ERP order document an earlier attempt of this posting wrote (esDocumentoDelPosteo):
// its number. When the attempt recorded the sales file's record count before its
// write (`registros`), only a document the ERP added after it is that attempt's: one
// already counted was there before, another store's. A read that fails throws, so
// that a failure is never taken for "none".
std::optional<std::string> buscaPedidoEnVaro(TInterfaz& erp, const Pedido& encabezado,
                                             const std::vector<Partida>& renglones,
                                             const std::string& numero,
                                             std::optional<std::int32_t> registros) {
    std::optional<std::string> encontrado;
    erp.setArchivo(1);
    if (erp.AbreArchivo()) {
        erp.Primero();
        do {
            const char* r = erp.LeeRegistro();
            if (r == nullptr)
                break;
            if (esDocumentoDelPosteo(r, encabezado, renglones, numero) &&
                (!registros || erp.RegistroActual() > *registros)) {
                encontrado = sa::win::cp1252::toUtf8(std::string_view(r + 2, 7));
                break;
            }
        } while (erp.Siguiente());
    }
    erp.CierraArchivo();
    return encontrado;
}

QString informacionSinW(const QString& clave) {
    return QStringLiteral(
               "La clave que será grabada en TOLVANE-VARO no tendrá el caracter \"W\" al inicio "
               "de la misma, debido a que la cantidad") +
           QStringLiteral("\n\r") +
           QStringLiteral(
               "que representa la clave necesita usar un dígito más. La clave con que se "
               "grabará el pedido será: ") +
           clave;
}

// One posting of one order, step by step: each method is one step of the posting and
// leaves what later steps need in the members.
class PosteoPedido {
public:
    PosteoPedido(int tienda, const QString& pedido, const QString& dirRegistro,
                 const QString& dirTienda, QString& mensaje, bool muestraDialogos)
        : m_t(dirRegistro, dirTienda),
          m_tienda(tienda),
          m_pedido(pedido),
          m_mensaje(mensaje),
          m_muestraDialogos(muestraDialogos) {}

    int Ejecuta();

private:
    Field valor(const char* campo) { return m_t.pedidos.field(QLatin1String(campo)); }
    bool VerificaCredito();
    bool LocalizaPedido();
    bool BloqueaPedido();
    void PreparaRegistros();
    void ClienteOMostrador();
    void DatosEntrega();
    void ConectaErp();
    void LlenaEncabezado();
    void MonedaDelPedido();
    void LlenaPartidas();
    void VerificaClienteEnVaro();
    bool VerificaMoneda();
    std::optional<std::string> GrabaEnVaro();
    std::optional<std::string> NumeracionPropia(const std::string& claveDeTienda,
                                                TPosteosVaro& marca);
    std::optional<std::string> NumeroPropio(long long n, const std::string& texto,
                                            const std::string& claveDeTienda);
    std::int32_t RegistrosVentas();
    std::string EscribeDocumento(bool numeroDado, int& resultado);
    void RegistraResultado(const std::optional<std::string>& numeroErp);

    Tablas m_t;
    const int m_tienda;
    const QString m_pedido;
    QString& m_mensaje;
    const bool m_muestraDialogos;

    bool m_hayPago = false;
    bool m_pagoEncontrado = false;
    TiendaVaro m_datos;
    QString m_clavePedido;
    std::string m_recortada;
    Pedido m_h{};
    int m_lineas = 0;
    std::vector<Partida> m_renglones;
    // The order's customer as the document carries it ("MOSTR" for a visitor's order
    // that names no customer), and its currency and exchange rate.
    QString m_cliente;
    QString m_moneda;
    double m_tipoCambio = 1.0;
    bool m_clienteEncontrado = false;
    std::optional<std::string> m_mostrador;
    std::string m_entrega;
    TInterfaz* m_erp = nullptr;
    bool m_fleteEnDocumento = false;
    std::string m_observaciones;
    std::string m_observacionesPartidas;
};

// Step 2: a credit order whose customer may have run over the limit is posted only
// when the user says so.
bool PosteoPedido::VerificaCredito() {
    m_hayPago = m_t.pagos.findKey({m_pedido});
    if (!m_hayPago || m_t.pagos.field(QStringLiteral("CVE_TPAGO")).asInteger() != kPagoCredito ||
        !m_t.pedidos.findKey({m_pedido}))
        return true;
    const double total = dinero(valor("TOTAL"));
    if (!m_t.clientes.findKey({m_t.pedidos.value(QStringLiteral("CVE_CLIENTE"))}))
        return true;
    const double limite = dinero(m_t.clientes.field(QStringLiteral("LIM_CREDITO")));
    const double saldo = dinero(m_t.clientes.field(QStringLiteral("SALDO")));
    if (Igual6Dec(limite, 0.0) || !Menor6Dec(limite - saldo, total))
        return true;
    const QString pregunta = QStringLiteral("Posiblemente el cliente ") +
                             m_t.clientes.field(QStringLiteral("NOMBRE")).asString().trimmed() +
                             QStringLiteral(" ha excedido su límite de crédito.") +
                             QStringLiteral("\r\n") +
                             QStringLiteral("¿Desea grabar el pedido en Varo?");
    if (ui::ask(pregunta, ui::buttons::YesNo, QStringLiteral("PREGUNTA")) == ui::Answer::Yes)
        return true;
    ui::showInformation(QString::fromUtf8(posteo::kNoSeGraboEnVaro));
    return false;
}

// Step 3: the order and at least one line.
bool PosteoPedido::LocalizaPedido() {
    return m_t.pedidos.findKey({m_pedido}) && m_t.partidas.findKey({m_pedido});
}

// Step 4: the order row in edit mode (its lock, held to the end) and still new. False
// when it already carries its ERP document: a station that stopped before marking it
// recorded it, and only the marking is left.
bool PosteoPedido::BloqueaPedido() {
    try {
        m_t.pedidos.edit();
    } catch (const sa::tabledb::RecordLockedError&) {
        throw EUsuarioRed(posteo::kRegistroBloqueado);
    }
    if (valor("CVE_ESTATUS").asInteger() != 1)
        throw EUsuarioRed(posteo::kPedidoYaGrabado);
    return valor("CVE_DOC").asString().trimmed().isEmpty();
}

// Step 5: the store's row, the empty header and one line slot per line row.
void PosteoPedido::PreparaRegistros() {
    m_datos = LeeTiendaVaro(m_t.tiendas, m_tienda);
    m_clavePedido = valor("CVE_PEDIDO").asString();
    m_recortada = Recorta(m_clavePedido);
    IniciaPedidoVaro(m_h);
    m_lineas = 0;
    for (bool hay = m_t.partidas.findKey({m_pedido}); hay && !m_t.partidas.eof();
         hay = m_t.partidas.next()) {
        if (m_t.partidas.field(QStringLiteral("CVE_PEDIDO")).asString() != m_clavePedido)
            break;
        ++m_lineas;
    }
    IniciaPartidasVaro(m_renglones, m_lineas - 1);
}

// Step 6: a customer's order carries its seller; a counter sale ("MOSTR", also a
// visitor's order that names no customer) carries its buyer in the counter-sale
// block, from the visitor or, when the visitor is gone, from the order itself.
void PosteoPedido::ClienteOMostrador() {
    // A visitor buys as a counter sale; an order that names its visitor and no
    // customer is one.
    m_cliente = valor("CVE_CLIENTE").asString();
    if (m_cliente.trimmed().isEmpty() && !valor("CVE_VISITANTE").asString().trimmed().isEmpty())
        m_cliente = QString::fromLatin1(kMostrador);
    const QString& cliente = m_cliente;
    const QString vendedorPedido = valor("CVE_VEND").asString();
    auto vendedor = [&](bool delTienda) {
        if (delTienda)
            return m_datos.cveVendedor.toStdString();
        return vendedorPedido.trimmed().isEmpty() ? std::string() : vendedorPedido.toStdString();
    };
    std::string clave;
    m_clienteEncontrado = m_t.clientes.findKey({cliente});
    if (cliente.trimmed() != QLatin1String(kMostrador)) {
        m_h[14] = ' ';
        if (m_clienteEncontrado)
            clave = vendedor(m_datos.venPedCli);
    } else {
        m_h[14] = 'M';
        if (m_t.visitantes.findKey({valor("CVE_VISITANTE").value()})) {
            auto v = [&](const char* campo) {
                return m_t.visitantes.field(QLatin1String(campo)).asString();
            };
            m_mostrador =
                ancho(v("NOMBRE"), 60) + ancho(v("DIRECCION"), 40) + ancho(v("POBLACION"), 30);
            clave = vendedor(m_datos.venPedVis);
        } else {
            m_mostrador = ancho(valor("NOMBRE").asString(), 60) +
                          ancho(valor("DIRECCION").asString(), 40) +
                          ancho(valor("POBLACION").asString(), 30);
        }
    }
    if (!clave.empty())
        campo::Clave(m_h.data(), 16, 5, clave);
}

// Step 7: the delivery block.
void PosteoPedido::DatosEntrega() {
    m_entrega = ancho(valor("NOMBRE_E").asString(), 60) +
                ancho(valor("DIRECCION_E").asString().trimmed() + u' ' +
                          valor("COLONIA_E").asString().trimmed(),
                      40) +
                ancho(valor("POBLACION_E").asString(), 30);
}

// Step 8: the store's ERP company, and whether its documents carry the freight.
void PosteoPedido::ConectaErp() {
    m_erp = &AseguraInterfaz(m_datos.empresa, m_datos.dirExeVaro, m_datos.dirBdVaro);
    m_fleteEnDocumento = m_erp->FleteEnDocumento();
}

// Step 9: the header's amounts and references.
void PosteoPedido::LlenaEncabezado() {
    char* h = m_h.data();
    campo::Clave(h, 9, 5, m_cliente.toStdString());
    h[15] = 'A';
    campo::TextoDerecha(h, 21, 7, m_recortada);
    if (!valor("FECHA_ELAB").isNull())
        campo::Fecha(h, 28, fecha(valor("FECHA_ELAB").asDate()));
    campo::Fecha(h, 31, Hoy());
    const double subtotal = dinero(valor("SUBTOTAL"));
    const double flete = dinero(valor("FLETE"));
    const double ivaFlete = dinero(valor("IVA_FLETE"));
    if (m_fleteEnDocumento) {
        campo::Doble(h, 37, subtotal);
        campo::Doble(h, 200, flete);
        campo::Doble(h, 208, flete != 0.0 ? ivaFlete * 100.0 / flete : 0.0);
        campo::Doble(h, 244, dinero(valor("IMP_TOT4")) - ivaFlete);
        campo::Doble(
            h, 216,
            m_clienteEncontrado ? dinero(m_t.clientes.field(QStringLiteral("PORCRETEN"))) : 0.0);
    } else {
        campo::Doble(h, 37, subtotal + flete - dinero(valor("RETENFLET")));
        campo::Doble(h, 244, dinero(valor("IMP_TOT4")));
    }
    campo::Doble(h, 45, dinero(valor("IEPS")));
    campo::Doble(h, 53, dinero(valor("IVA")));
    campo::Doble(h, 236, dinero(valor("IMP_TOT3")));
    campo::Doble(h, 61, dinero(valor("DESCUENTO")));
    m_pagoEncontrado = false;
    if (m_hayPago && m_t.tpagos.findKey({m_t.pagos.value(QStringLiteral("CVE_TPAGO"))})) {
        campo::Texto(h, 85, 25,
                     m_t.tpagos.field(QStringLiteral("TIPO_PAGO")).asString().toStdString());
        m_pagoEncontrado = true;
    }
    campo::Entero16(h, 122, static_cast<std::int16_t>(m_lineas));
    MonedaDelPedido();
    campo::CopiaDerecha(h, 177, 2, m_moneda.left(2).toStdString());
    campo::Doble(h, 179, m_tipoCambio);
    campo::TextoDerecha(h, 189, 6, valor("CVE_ZONA").asString().toStdString());
    campo::TextoDerecha(h, 195, 5, valor("TIPO_FLET").asString().toStdString());
    m_observaciones = observacion(valor("OBSERVACIONES").asString());
}

// The order's currency and exchange rate. An order that names no currency is in the
// store's own; an order without a rate takes the rate the store keeps for its
// currency, the store's own one included (a store made in a currency other than the
// ERP's base keeps a rate other than 1 for it). A document is never written with a
// rate of 0 (the ERP's payments could never be checked against it).
void PosteoPedido::MonedaDelPedido() {
    m_moneda = valor("CVE_MONEDA").asString().trimmed();
    if (m_moneda.isEmpty())
        m_moneda = m_datos.cveMoneda.trimmed();
    m_tipoCambio = valor("TCAMBIO").isNull() ? 0.0 : dinero(valor("TCAMBIO"));
    if (m_tipoCambio > 0.0)
        return;
    if (m_t.monedas.findKey({m_moneda}))
        m_tipoCambio = dinero(m_t.monedas.field(QStringLiteral("TCAMBIO")));
    if (!(m_tipoCambio > 0.0))
        throw PosteoError("order " + m_recortada + " has no exchange rate for currency " +
                          m_moneda.toStdString());
}

// The ERP must know the document's customer: an order of a customer the ERP does not
// hold (a blank key, a customer deleted in the ERP) is refused with the link's own text.
void PosteoPedido::VerificaClienteEnVaro() {
    m_erp->setArchivo(kEntidadClientes);
    bool existe = false;
    if (m_erp->AbreArchivo())
        existe = m_erp->LeePorClave(std::string_view(m_h.data() + 9, 5));
    m_erp->CierraArchivo();
    if (!existe)
        throw InterfazError(kClienteDesconocido, kErrorClienteDesconocido);
}

// Step 10: one slot per line in the order of the rows; with the freight in the header,
// the freight product's line is left out (its slot stays at the end with its defaults).
void PosteoPedido::LlenaPartidas() {
    const double subtotal = dinero(valor("SUBTOTAL"));
    const double flete = dinero(valor("FLETE"));
    const double tipoCambio = campo::LeeDoble(m_h.data(), 179);
    std::size_t siguiente = 0;
    int enviadas = m_lineas;
    m_observacionesPartidas.clear();
    for (bool hay = m_t.partidas.findKey({m_pedido}); hay && !m_t.partidas.eof();
         hay = m_t.partidas.next()) {
        auto p = [&](const char* campo) { return m_t.partidas.field(QLatin1String(campo)); };
        if (p("CVE_PEDIDO").asString() != m_clavePedido)
            break;
        const QString producto = p("CVE_PRODUCTO").asString();
        if (m_fleteEnDocumento && producto == m_datos.cveFlete) {
            campo::Entero16(m_h.data(), 122, static_cast<std::int16_t>(--enviadas));
            continue;
        }
        char* s = m_renglones[siguiente++].data();
        campo::Texto(s, 9, 16, producto.toStdString());
        const double cantidad = dinero(p("CANTIDAD"));
        const double costo = dinero(p("COSTO"));
        campo::Doble(s, 25, cantidad);
        campo::Doble(s, 33, cantidad);
        campo::Doble(s, 41, costo);
        campo::Flotante(s, 57, tasa(p("IMPUESTO_1").asFloat()));
        campo::Flotante(s, 61, tasa(p("IMPUESTO_2").asFloat()));
        campo::Flotante(s, 65, static_cast<float>(p("DESCUENTO_1").asFloat()));
        campo::Flotante(s, 69, static_cast<float>(p("DESCUENTO_2").asFloat()));
        campo::Flotante(s, 116, static_cast<float>(tipoCambio));
        if (m_t.productos.findKey({producto}))
            campo::Texto(
                s, 138, 1,
                m_t.productos.field(QStringLiteral("TIPOPROD")).asString().left(1).toStdString());
        campo::Flotante(s, 151, tasa(p("IMPUESTO_3").asFloat()));
        campo::Flotante(s, 155, tasa(p("IMPUESTO_4").asFloat()));
        s[159] = aplicaA(p("IMP1APLICA_A").asString());
        s[160] = aplicaA(p("IMP2APLICA_A").asString());
        s[161] = aplicaA(p("IMP3APLICA_A").asString());
        s[162] = aplicaA(p("IMP4APLICA_A").asString());
        const double parte =
            m_fleteEnDocumento && subtotal != 0.0 ? cantidad * costo * flete / subtotal : 0.0;
        campo::Doble(s, 143, parte);
        m_observacionesPartidas += observacion(p("OBSERVACIONES").asString());
    }
}

// Step 11: an ERP of one currency records the order in its base currency, with the
// user's consent.
bool PosteoPedido::VerificaMoneda() {
    const bool multimoneda = m_erp->EsMultimoneda();
    QString simbolo;
    if (m_t.monedas.findKey({m_datos.cveMoneda}))
        simbolo = m_t.monedas.field(QStringLiteral("SIMBOLO")).asString().trimmed();
    return VerificaMonedaPedido(multimoneda, m_muestraDialogos, simbolo, m_mensaje) ==
           ui::win32::IDYES;
}

// The record count of the ERP's sales documents: the document written next takes the
// record after it.
std::int32_t PosteoPedido::RegistrosVentas() {
    m_erp->setArchivo(1);
    const std::int32_t registros = m_erp->AbreArchivo() ? m_erp->CuentaRegistros() : 0;
    m_erp->CierraArchivo();
    return registros;
}

std::string PosteoPedido::EscribeDocumento(bool numeroDado, int& resultado) {
    if (AntesDeEscrituraErp())
        AntesDeEscrituraErp()();
    const std::string* bloqueCliente = m_mostrador ? &*m_mostrador : nullptr;
    std::string numero = GrabaDocumentoVaro(
        m_datos.empresa, m_datos.dirExeVaro, m_datos.dirBdVaro, m_h, m_renglones, m_observaciones,
        m_entrega, bloqueCliente, m_observacionesPartidas, resultado, numeroDado);
    if (TrasEscrituraErp())
        TrasEscrituraErp()();
    return numero;
}

// Step 12: numbering and the write, under the posting's mark. A mark left by an
// attempt that did not finish makes the posting adopt what that attempt wrote, if the
// ERP has it. Nothing when the user declined a question.
std::optional<std::string> PosteoPedido::GrabaEnVaro() {
    const bool foliosErp = m_erp->FoliosSecuenciales();
    TPosteosVaro marca(m_t.tienda, QString::fromLatin1(posteo::kPedido), m_clavePedido);
    if (const std::optional<PosteoPendiente> pendiente = marca.Pendiente()) {
        if (std::optional<std::string> numero = buscaPedidoEnVaro(
                *m_erp, m_h, m_renglones, pendiente->documento.toStdString(), pendiente->registros))
            return numero;
        marca.Descarta();
    }

    std::string claveDeTienda = m_datos.tiendaEnPed ? std::to_string(m_tienda) : std::string();
    if (m_datos.secPedidos) {
        if (foliosErp) {
            // The ERP numbers the document: the record count tells it from any other
            // document of the same order and contents written before it.
            marca.Inicia(QString(), RegistrosVentas());
            int resultado = 0;
            try {
                return EscribeDocumento(false, resultado);
            } catch (...) {
                marca.Descarta();
                throw;
            }
        }
        const QString pregunta =
            QStringLiteral(
                "El pedido no fué grabado. Verifique que los pedidos en TOLVANE-VARO estén "
                "configurados de manera secuencial, en el menú") +
            QStringLiteral("\n\r") +
            QStringLiteral(
                "Utilerías\\Configuración\\Facturas\\Por documento\\Pedidos. ¿Desea que se grabe "
                "con el secuencial de Mercalo Comercio Electrónico?");
        if (ui::ask(pregunta) != ui::Answer::Yes) {
            m_mensaje = QString::fromUtf8(posteo::kNoGrabarEnTransmision);
            return std::nullopt;
        }
        claveDeTienda.clear();
    }
    return NumeracionPropia(claveDeTienda, marca);
}

// The posting's own number for order key n ("W", the store key when it fits, the key
// right-aligned); nothing when the user declines to go on without the store key.
std::optional<std::string> PosteoPedido::NumeroPropio(long long n, const std::string& texto,
                                                      const std::string& claveDeTienda) {
    if (n >= 1 && n <= 999999) {
        if (claveDeTienda.empty())
            return "W" + campo::Derecha(texto, 6);
        if (texto.size() + claveDeTienda.size() + 1 <= 7)
            return "W" + claveDeTienda + campo::Derecha(texto, 6 - claveDeTienda.size());
        const QString pregunta =
            QStringLiteral("La clave de la tienda: ") + QString::fromStdString(claveDeTienda) +
            QStringLiteral(
                " tiene una longitud mayor de la permitida por la clave del pedido, por lo que el "
                "pedido será grabado sin incluirle la clave de la tienda. ¿Desea continuar con el "
                "proceso?");
        if (ui::ask(pregunta) != ui::Answer::Yes)
            return std::nullopt;
        return "W" + campo::Derecha(texto, 6);
    }
    if (n >= 1000000 && n <= 9999999) {
        ui::showInformation(informacionSinW(QString::fromStdString(texto)));
        return campo::Derecha(texto, 7);
    }
    return std::string();  // no number: the header keeps its blanks
}

// Own numbering from the order key: a number the ERP already holds (duplicate key)
// moves on to the next one.
std::optional<std::string> PosteoPedido::NumeracionPropia(const std::string& claveDeTienda,
                                                          TPosteosVaro& marca) {
    bool esNumero = false;
    long long n = m_clavePedido.trimmed().toLongLong(&esNumero);
    if (!esNumero)
        throw PosteoError("order key is not a number: " + m_recortada);
    std::string texto = m_recortada;
    bool marcado = false;
    for (;;) {
        const std::optional<std::string> numero = NumeroPropio(n, texto, claveDeTienda);
        if (!numero) {
            if (marcado)
                marca.Descarta();
            return std::nullopt;
        }
        std::memset(m_h.data() + 2, ' ', 7);
        std::memcpy(m_h.data() + 2, numero->data(), std::min<std::size_t>(numero->size(), 7));
        // The number and the sales file's record count are recorded before the write: a
        // repeated posting adopts only a document under that number that the ERP added
        // after that count. A mark that cannot be brought up to date is cleared, never
        // left naming the number the ERP has just given someone else.
        const QString documento =
            QString::fromStdString(sa::win::cp1252::toUtf8(std::string_view(m_h.data() + 2, 7)));
        int resultado = 0;
        try {
            const std::int32_t registros = RegistrosVentas();
            if (!marcado) {
                marca.Inicia(documento, registros);
                marcado = true;
            } else {
                marca.Anota(documento, registros);
            }
            return EscribeDocumento(true, resultado);
        } catch (const InterfazError&) {
            if (resultado != ERPLINK_ERR_DUPLICATE_KEY) {
                marca.Descarta();
                throw;
            }
        } catch (...) {
            marca.Descarta();
            throw;
        }
        ++n;
        texto = std::to_string(n);
    }
}

// Step 13: the store's result, the order's state "recorded" with its change-log entry,
// and the removal of the posting's mark, in one transaction: no order is ever left in
// the ERP and new in the store, nor changes state without the web being told. Without
// a number, the order already carries its document (a station that recorded it
// stopped before marking it) and only the state is left.
void PosteoPedido::RegistraResultado(const std::optional<std::string>& numeroErp) {
    sa::tabledb::Transaction tx(m_t.tienda);
    if (m_t.pedidos.state() != sa::tabledb::TableState::Edit)
        m_t.pedidos.edit();
    if (numeroErp) {
        m_t.pedidos.setValue(QStringLiteral("CVE_DOC"), QString::fromStdString(*numeroErp));
        m_t.pedidos.field(QStringLiteral("FECHA_CONF")).setDate(QDate::currentDate());
        // What the document was written with, where the order left it out.
        if (valor("CVE_CLIENTE").asString().trimmed().isEmpty())
            m_t.pedidos.setValue(QStringLiteral("CVE_CLIENTE"), m_cliente);
        if (valor("CVE_MONEDA").asString().trimmed().isEmpty())
            m_t.pedidos.setValue(QStringLiteral("CVE_MONEDA"), m_moneda);
        if (valor("TCAMBIO").isNull() || !(dinero(valor("TCAMBIO")) > 0.0))
            m_t.pedidos.field(QStringLiteral("TCAMBIO")).setFloat(m_tipoCambio);
    }
    m_t.pedidos.setValue(QStringLiteral("CVE_ESTATUS"), kEstatusGrabado);
    m_t.pedidos.post();
    if (numeroErp && m_pagoEncontrado && m_t.pagos.findKey({m_pedido})) {
        m_t.pagos.edit();
        m_t.pagos.field(QStringLiteral("FECHA_PROCESO")).setDate(QDate::currentDate());
        m_t.pagos.post();
    }
    sa::changelog::TdtmBitacora bitacora(m_t.tienda);
    bitacora.ConsolidaMovimiento(m_t.bpedidos, m_clavePedido, sa::changelog::Movimiento::Cambio);
    TPosteosVaro(m_t.tienda, QString::fromLatin1(posteo::kPedido), m_clavePedido).Termina();
    tx.commit();
}

int PosteoPedido::Ejecuta() {
    if (!VerificaCredito() || !LocalizaPedido())
        return -1;
    LiberaPedido libera{m_t.pedidos};
    if (!BloqueaPedido()) {
        m_clavePedido = valor("CVE_PEDIDO").asString();
        RegistraResultado(std::nullopt);
        return 0;
    }
    PreparaRegistros();
    ClienteOMostrador();
    DatosEntrega();
    ConectaErp();
    LlenaEncabezado();
    LlenaPartidas();
    VerificaClienteEnVaro();
    if (!VerificaMoneda())
        return -1;
    const std::optional<std::string> numero = GrabaEnVaro();
    if (!numero)
        return -1;
    RegistraResultado(numero);
    return 0;
}

}  // namespace

int VerificaMonedaPedido(bool multimoneda, bool muestraDialogos, const QString& simbolo,
                         QString& mensaje) {
    if (simbolo == u'$' || multimoneda)
        return ui::win32::IDYES;
    if (muestraDialogos) {
        const ui::Answer a = ui::ask(QString::fromUtf8(posteo::kMonedaBase) +
                                     QStringLiteral(" ¿Desea grabar el pedido?"));
        return a == ui::Answer::Yes ? ui::win32::IDYES : ui::win32::IDNO;
    }
    mensaje = QString::fromUtf8(posteo::kMonedaBase);
    return ui::win32::IDNO;
}

int GrabaPedidoVaro(int tienda, const QString& pedido, const QString& dirRegistro,
                    const QString& dirTienda, QString& mensaje, bool muestraDialogos) {
    PosteoPedido posteo(tienda, pedido, dirRegistro, dirTienda, mensaje, muestraDialogos);
    return posteo.Ejecuta();
}

}  // namespace sa::storeadmin
