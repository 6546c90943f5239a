/*
 * Reads one product's five prices and turns them into text for display. LeePrecios fills a fixed
 * array from a single PRODUCTOS row and, when asked, passes each price it finds through
 * ConviertePrecio; FormatoPrecio turns either value into text. An empty optional stands for "no
 * value" all along this path and ends as an empty string, never as a zero price.
 */
#include "catalogo/ListaPrecios.h"

#include "tabledb/TableDb.h"

#include <QLocale>

#include <cfenv>
#include <cmath>

namespace sa::storeadmin {

using sa::tabledb::Currency;

std::optional<Currency> ConviertePrecio(Currency precio, double tasaProducto, double tasaTienda) {
    // Written as a negated comparison so that a NaN rate is refused along with zero and negative
    // ones.
    if (!(tasaProducto > 0) || !(tasaTienda > 0))
        return std::nullopt;
    // A price of 100.0000 is 1000000 units; with rates 11.5 and 1 it becomes 11500000 units, that
    // is 1150.0000.
    const long double unidades = static_cast<long double>(precio.units()) *
                                 static_cast<long double>(tasaProducto) /
                                 static_cast<long double>(tasaTienda);
    // nearbyint rounds in the current mode; make it to-nearest (ties to even).
    const int modo = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double redondo = std::nearbyintl(unidades);
    // The rounding mode holds for the whole thread, so the caller's is put back at once.
    std::fesetround(modo);
    // Casting NaN, infinity or a value past the int64 range (about 9.22e18) would be undefined, so
    // the limit stops just short of it.
    if (!std::isfinite(static_cast<double>(redondo)) || std::fabs(redondo) > 9.2e18L)
        return std::nullopt;
    return Currency::fromUnits(static_cast<std::int64_t>(redondo));
}

QString FormatoPrecio(const QString& simbolo, const std::optional<Currency>& precio,
                      int decimales) {
    if (!precio)
        return QString();
    const std::int64_t unidades = precio->units();
    // Shown rounded half away from zero at the shown decimals.
    std::int64_t paso = 1;
    // Two decimals give a step of 100 units: 12350 becomes 12400 and shows 1.24, while 12349 shows
    // 1.23. With four or more the step stays 1 and the value is not rounded.
    for (int i = decimales; i < 4; ++i)
        paso *= 10;
    std::int64_t absoluto = unidades < 0 ? -unidades : unidades;
    absoluto = (absoluto + paso / 2) / paso * paso;
    const QString numero =
        QLocale(QLocale::English)
            .toString(static_cast<double>(absoluto) / Currency::Scale, 'f', decimales);
    return unidades < 0 ? simbolo + u'(' + numero + u')' : simbolo + u' ' + numero;
}

QString NombrePrecioTienda(int eleccion) {
    static const char* const kNombres[] = {"Público", "Precio 2", "Precio 3", "Precio 4", "Mínimo"};
    return eleccion >= 0 && eleccion <= 4 ? QString::fromUtf8(kNombres[eleccion]) : QString();
}

std::array<PrecioLista, 5> LeePrecios(tabledb::Database& tienda, const QString& producto,
                                      bool conversion, double tasaProducto, double tasaTienda) {
    std::array<PrecioLista, 5> r{
        {{QStringLiteral("Precio público:"), QStringLiteral("PRECIO"), {}, {}},
         {QStringLiteral("Precio 2:"), QStringLiteral("PRECIO2"), {}, {}},
         {QStringLiteral("Precio 3:"), QStringLiteral("PRECIO3"), {}, {}},
         {QStringLiteral("Precio 4:"), QStringLiteral("PRECIO4"), {}, {}},
         {QString::fromUtf8("Precio mínimo:"), QStringLiteral("PRECIO_MINIMO"), {}, {}}}};
    tabledb::Query q(tienda, QStringLiteral("SELECT PRECIO, PRECIO2, PRECIO3, PRECIO4, "
                                            "PRECIO_MINIMO FROM PRODUCTOS WHERE CVE_PRODUCTO = ?"));
    q.bind(1, producto);
    q.open();
    // An unknown product still returns the five labels, with no prices.
    if (!q.first())
        return r;
    for (int i = 0; i < 5; ++i) {
        PrecioLista& p = r[static_cast<std::size_t>(i)];
        // The field is looked up by name, so every campo above must also be in the SELECT.
        const tabledb::Field f = q.field(p.campo);
        if (f.isNull())
            continue;
        p.precio = f.asCurrency();
        if (conversion)
            p.convertido = ConviertePrecio(*p.precio, tasaProducto, tasaTienda);
    }
    return r;
}

}  // namespace sa::storeadmin
