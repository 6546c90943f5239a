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

// An order document of the ERP whose header carries this customer, order key and
// order date: its number. A read that fails throws, so that a failure is never taken for "none".
std::optional<std::string> buscaPedidoEnVaro(TInterfaz& erp, const Pedido& encabezado) {
    std::optional<std::string> numero;
    erp.setArchivo(1);
    if (erp.AbreArchivo()) {
        erp.Primero();
        do {
            const char* r = erp.LeeRegistro();
            if (r == nullptr)
                break;
            if (r[0] == '1' && r[1] == 'P' && std::memcmp(r + 9, encabezado.data() + 9, 5) == 0 &&
                std::memcmp(r + 21, encabezado.data() + 21, 7) == 0 &&
                std::memcmp(r + 28, encabezado.data() + 28, 3) == 0) {
                numero = sa::win::cp1252::toUtf8(std::string_view(r + 2, 7));
                break;
            }
        } while (erp.Siguiente());
    }
    erp.CierraArchivo();
    return numero;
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
    Tablas t(dirRegistro, dirTienda);

    // Credit check of a credit order.
    const bool hayPago = t.pagos.findKey({pedido});
    if (hayPago && t.pagos.field(QStringLiteral("CVE_TPAGO")).asInteger() == kPagoCredito &&
        t.pedidos.findKey({pedido})) {
        const double total = dinero(t.pedidos.field(QStringLiteral("TOTAL")));
        if (t.clientes.findKey({t.pedidos.value(QStringLiteral("CVE_CLIENTE"))})) {
            const double limite = dinero(t.clientes.field(QStringLiteral("LIM_CREDITO")));
            const double saldo = dinero(t.clientes.field(QStringLiteral("SALDO")));
            if (!Igual6Dec(limite, 0.0) && Menor6Dec(limite - saldo, total)) {
                const QString pregunta =
                    QStringLiteral("Posiblemente el cliente ") +
                    t.clientes.field(QStringLiteral("NOMBRE")).asString().trimmed() +
                    QStringLiteral(" ha excedido su límite de crédito.") + QStringLiteral("\r\n") +
                    QStringLiteral("¿Desea grabar el pedido en Varo?");
                if (ui::ask(pregunta, ui::buttons::YesNo, QStringLiteral("PREGUNTA")) !=
                    ui::Answer::Yes) {
                    ui::showInformation(QString::fromUtf8(posteo::kNoSeGraboEnVaro));
                    return -1;
                }
            }
        }
    }

    if (!t.pedidos.findKey({pedido}) || !t.partidas.findKey({pedido}))
        return -1;

    try {
        t.pedidos.edit();
    } catch (const sa::tabledb::RecordLockedError&) {
        throw EUsuarioRed(posteo::kRegistroBloqueado);
    }
    LiberaPedido libera{t.pedidos};
    if (t.pedidos.field(QStringLiteral("CVE_ESTATUS")).asInteger() != 1)
        throw EUsuarioRed(posteo::kPedidoYaGrabado);
    // A new order that already carries its ERP document was recorded by a station that
    // stopped before marking it in process: it is in the ERP once already, and the
    // caller only has to mark it.
    if (!t.pedidos.field(QStringLiteral("CVE_DOC")).asString().trimmed().isEmpty())
        return 0;

    const TiendaVaro datos = LeeTiendaVaro(t.tiendas, tienda);
    auto valor = [&](const char* campo) { return t.pedidos.field(QLatin1String(campo)); };
    const QString clavePedido = valor("CVE_PEDIDO").asString();
    const std::string recortada = Recorta(clavePedido);

    // Header and one slot per line row.
    Pedido h;
    IniciaPedidoVaro(h);
    int lineas = 0;
    for (bool hay = t.partidas.findKey({pedido}); hay && !t.partidas.eof();
         hay = t.partidas.next()) {
        if (t.partidas.field(QStringLiteral("CVE_PEDIDO")).asString() != clavePedido)
            break;
        ++lineas;
    }
    std::vector<Partida> renglones;
    IniciaPartidasVaro(renglones, lineas - 1);

    // Customer or counter sale.
    const QString cliente = valor("CVE_CLIENTE").asString();
    std::string vendedor;
    std::optional<std::string> mostrador;
    const bool clienteEncontrado = t.clientes.findKey({cliente});
    if (cliente.trimmed() != QStringLiteral("MOSTR")) {
        h[14] = ' ';
        if (clienteEncontrado) {
            if (datos.venPedCli)
                vendedor = datos.cveVendedor.toStdString();
            else if (!valor("CVE_VEND").asString().trimmed().isEmpty())
                vendedor = valor("CVE_VEND").asString().toStdString();
        }
    } else {
        h[14] = 'M';
        if (t.visitantes.findKey({valor("CVE_VISITANTE").value()})) {
            auto v = [&](const char* campo) {
                return t.visitantes.field(QLatin1String(campo)).asString();
            };
            mostrador =
                ancho(v("NOMBRE"), 60) + ancho(v("DIRECCION"), 40) + ancho(v("POBLACION"), 30);
            if (datos.venPedVis)
                vendedor = datos.cveVendedor.toStdString();
            else if (!valor("CVE_VEND").asString().trimmed().isEmpty())
                vendedor = valor("CVE_VEND").asString().toStdString();
        } else {
            mostrador = ancho(valor("NOMBRE").asString(), 60) +
                        ancho(valor("DIRECCION").asString(), 40) +
                        ancho(valor("POBLACION").asString(), 30);
        }
    }
    if (!vendedor.empty())
        campo::Clave(h.data(), 16, 5, vendedor);
    const std::string entrega = ancho(valor("NOMBRE_E").asString(), 60) +
                                ancho(valor("DIRECCION_E").asString().trimmed() + u' ' +
                                          valor("COLONIA_E").asString().trimmed(),
                                      40) +
                                ancho(valor("POBLACION_E").asString(), 30);

    const std::string claveTienda = datos.tiendaEnPed ? std::to_string(tienda) : std::string();
    TInterfaz& erp = AseguraInterfaz(datos.empresa, datos.dirExeVaro, datos.dirBdVaro);
    const bool fleteEnDocumento = erp.FleteEnDocumento();

    campo::Clave(h.data(), 9, 5, cliente.toStdString());
    h[15] = 'A';
    campo::TextoDerecha(h.data(), 21, 7, recortada);
    if (!valor("FECHA_ELAB").isNull())
        campo::Fecha(h.data(), 28, fecha(valor("FECHA_ELAB").asDate()));
    campo::Fecha(h.data(), 31, Hoy());
    const double subtotal = dinero(valor("SUBTOTAL"));
    const double flete = dinero(valor("FLETE"));
    const double ivaFlete = dinero(valor("IVA_FLETE"));
    if (fleteEnDocumento) {
        campo::Doble(h.data(), 37, subtotal);
        campo::Doble(h.data(), 200, flete);
        campo::Doble(h.data(), 208, flete != 0.0 ? ivaFlete * 100.0 / flete : 0.0);
        campo::Doble(h.data(), 244, dinero(valor("IMP_TOT4")) - ivaFlete);
        campo::Doble(
            h.data(), 216,
            clienteEncontrado ? dinero(t.clientes.field(QStringLiteral("PORCRETEN"))) : 0.0);
    } else {
        campo::Doble(h.data(), 37, subtotal + flete - dinero(valor("RETENFLET")));
        campo::Doble(h.data(), 244, dinero(valor("IMP_TOT4")));
    }
    campo::Doble(h.data(), 45, dinero(valor("IEPS")));
    campo::Doble(h.data(), 53, dinero(valor("IVA")));
    campo::Doble(h.data(), 236, dinero(valor("IMP_TOT3")));
    campo::Doble(h.data(), 61, dinero(valor("DESCUENTO")));
    bool pagoEncontrado = false;
    if (hayPago && t.tpagos.findKey({t.pagos.value(QStringLiteral("CVE_TPAGO"))})) {
        const std::string tipo =
            t.tpagos.field(QStringLiteral("TIPO_PAGO")).asString().toStdString();
        campo::Texto(h.data(), 85, 25, tipo);
        pagoEncontrado = true;
    }
    campo::Entero16(h.data(), 122, static_cast<std::int16_t>(lineas));
    campo::CopiaDerecha(h.data(), 177, 2, valor("CVE_MONEDA").asString().left(2).toStdString());
    const double tipoCambio = dinero(valor("TCAMBIO"));
    campo::Doble(h.data(), 179, tipoCambio);
    campo::TextoDerecha(h.data(), 189, 6, valor("CVE_ZONA").asString().toStdString());
    campo::TextoDerecha(h.data(), 195, 5, valor("TIPO_FLET").asString().toStdString());

    // Lines.
    std::string observacionesPartidas;
    std::size_t siguiente = 0;
    int enviadas = lineas;
    for (bool hay = t.partidas.findKey({pedido}); hay && !t.partidas.eof();
         hay = t.partidas.next()) {
        auto p = [&](const char* campo) { return t.partidas.field(QLatin1String(campo)); };
        if (p("CVE_PEDIDO").asString() != clavePedido)
            break;
        const QString producto = p("CVE_PRODUCTO").asString();
        if (fleteEnDocumento && producto == datos.cveFlete) {
            // Left out; its slot stays at the end with its defaults.
            campo::Entero16(h.data(), 122, static_cast<std::int16_t>(--enviadas));
            continue;
        }
        char* s = renglones[siguiente++].data();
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
        if (t.productos.findKey({producto}))
            campo::Texto(
                s, 138, 1,
                t.productos.field(QStringLiteral("TIPOPROD")).asString().left(1).toStdString());
        campo::Flotante(s, 151, tasa(p("IMPUESTO_3").asFloat()));
        campo::Flotante(s, 155, tasa(p("IMPUESTO_4").asFloat()));
        s[159] = aplicaA(p("IMP1APLICA_A").asString());
        s[160] = aplicaA(p("IMP2APLICA_A").asString());
        s[161] = aplicaA(p("IMP3APLICA_A").asString());
        s[162] = aplicaA(p("IMP4APLICA_A").asString());
        double parte = 0.0;
        if (fleteEnDocumento && subtotal != 0.0)
            parte = cantidad * costo * flete / subtotal;
        campo::Doble(s, 143, parte);
        observacionesPartidas += observacion(p("OBSERVACIONES").asString());
    }

    const bool foliosErp = erp.FoliosSecuenciales();
    const bool multimoneda = erp.EsMultimoneda();
    QString simbolo;
    if (t.monedas.findKey({datos.cveMoneda}))
        simbolo = t.monedas.field(QStringLiteral("SIMBOLO")).asString().trimmed();
    if (VerificaMonedaPedido(multimoneda, muestraDialogos, simbolo, mensaje) != ui::win32::IDYES)
        return -1;

    const std::string observaciones = observacion(valor("OBSERVACIONES").asString());
    const std::string* bloqueCliente = mostrador ? &*mostrador : nullptr;

    // A posting begun before and not finished: what it wrote, if anything, is adopted.
    TPosteosVaro marca(t.tienda, QString::fromLatin1(posteo::kPedido), clavePedido);
    std::optional<std::string> numeroErp;
    if (marca.Pendiente()) {
        numeroErp = buscaPedidoEnVaro(erp, h);
        if (!numeroErp)
            marca.Descarta();
    }

    if (!numeroErp) {
        int resultado = 0;
        bool numeroDado = true;
        bool numeracionPropia = true;
        std::string claveDeTienda = claveTienda;
        if (datos.secPedidos) {
            if (foliosErp) {
                numeracionPropia = false;
                numeroDado = false;
            } else {
                const QString pregunta =
                    QStringLiteral(
                        "El pedido no fué grabado. Verifique que los pedidos en TOLVANE-VARO "
                        "estén configurados de manera secuencial, en el menú") +
                    QStringLiteral("\n\r") +
                    QStringLiteral(
                        "Utilerías\\Configuración\\Facturas\\Por documento\\Pedidos. ¿Desea que "
                        "se grabe con el secuencial de Mercalo Comercio Electrónico?");
                if (ui::ask(pregunta) != ui::Answer::Yes) {
                    mensaje = QString::fromUtf8(posteo::kNoGrabarEnTransmision);
                    return -1;
                }
                claveDeTienda.clear();
            }
        }
        if (!numeracionPropia) {
            marca.Inicia();
            try {
                numeroErp = GrabaDocumentoVaro(datos.empresa, datos.dirExeVaro, datos.dirBdVaro, h,
                                               renglones, observaciones, entrega, bloqueCliente,
                                               observacionesPartidas, resultado, numeroDado);
            } catch (...) {
                marca.Descarta();
                throw;
            }
        } else {
            bool esNumero = false;
            long long n = clavePedido.trimmed().toLongLong(&esNumero);
            if (!esNumero)
                throw PosteoError("order key is not a number: " + recortada);
            // The number follows n, so that a duplicate key moves on to the next one.
            std::string texto = recortada;
            bool marcado = false;
            for (;;) {
                std::string numero;
                if (n >= 1 && n <= 999999) {
                    if (!claveDeTienda.empty()) {
                        if (texto.size() + claveDeTienda.size() + 1 > 7) {
                            const QString pregunta =
                                QStringLiteral("La clave de la tienda: ") +
                                QString::fromStdString(claveDeTienda) +
                                QStringLiteral(
                                    " tiene una longitud mayor de la permitida por la clave del "
                                    "pedido, por lo que el pedido será grabado sin incluirle la "
                                    "clave de la tienda. ¿Desea continuar con el proceso?");
                            if (ui::ask(pregunta) != ui::Answer::Yes) {
                                if (marcado)
                                    marca.Descarta();
                                return -1;
                            }
                            numero = "W" + campo::Derecha(texto, 6);
                        } else {
                            numero = "W" + claveDeTienda +
                                     campo::Derecha(texto, 6 - claveDeTienda.size());
                        }
                    } else {
                        numero = "W" + campo::Derecha(texto, 6);
                    }
                } else if (n >= 1000000 && n <= 9999999) {
                    ui::showInformation(informacionSinW(QString::fromStdString(texto)));
                    numero = campo::Derecha(texto, 7);
                }
                std::memset(h.data() + 2, ' ', 7);
                std::memcpy(h.data() + 2, numero.data(), std::min<std::size_t>(numero.size(), 7));
                if (!marcado) {
                    marca.Inicia();
                    marcado = true;
                }
                try {
                    numeroErp =
                        GrabaDocumentoVaro(datos.empresa, datos.dirExeVaro, datos.dirBdVaro, h,
                                           renglones, observaciones, entrega, bloqueCliente,
                                           observacionesPartidas, resultado, true);
                    break;
                } catch (const InterfazError&) {
                    if (resultado != ERPLINK_ERR_DUPLICATE_KEY) {
                        marca.Descarta();
                        throw;
                    }
                }
                ++n;
                texto = std::to_string(n);
            }
        }
        if (TrasEscrituraErp())
            TrasEscrituraErp()();
    }

    // The store's result and the removal of the mark, together.
    sa::tabledb::Transaction tx(t.tienda);
    if (t.pedidos.state() != sa::tabledb::TableState::Edit)
        t.pedidos.edit();
    t.pedidos.setValue(QStringLiteral("CVE_DOC"), QString::fromStdString(*numeroErp));
    t.pedidos.field(QStringLiteral("FECHA_CONF")).setDate(QDate::currentDate());
    t.pedidos.post();
    if (pagoEncontrado && t.pagos.findKey({pedido})) {
        t.pagos.edit();
        t.pagos.field(QStringLiteral("FECHA_PROCESO")).setDate(QDate::currentDate());
        t.pagos.post();
    }
    sa::changelog::TdtmBitacora bitacora(t.tienda);
    bitacora.ConsolidaMovimiento(t.bpedidos, clavePedido, sa::changelog::Movimiento::Cambio);
    marca.Termina();
    tx.commit();
    return 0;
}

}  // namespace sa::storeadmin
