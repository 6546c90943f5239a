/*
 * Builds a read-only dialog with a product's prices, in the product's currency and, when a
 * conversion applies, in the store's currency beside it. The constructor does the reading and the
 * layout once; nothing is read again while the dialog is open. It stores each box with its symbol
 * and exact value in m_cajas, row by row, and both Caja and eventFilter rely on that list.
 */
#include "catalogo/FListaPrecios.h"

#include "win/IniFile.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace sa::storeadmin {

TListaPrecios::TListaPrecios(tabledb::Database& tienda, const DatosListaPrecios& datos,
                             QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ListaPrecios"));
    setWindowTitle(QStringLiteral("Lista de precios"));
    auto* capa = new QGridLayout(this);
    capa->addWidget(new QLabel(QStringLiteral("En Moneda del Producto"), this), 0, 1);
    if (datos.conversion)
        capa->addWidget(new QLabel(QStringLiteral("En Moneda de la tienda"), this), 0, 2);
    const auto precios =
        LeePrecios(tienda, datos.producto, datos.conversion, datos.tasaProducto, datos.tasaTienda);
    int fila = 1;
    for (const PrecioLista& p : precios) {
        capa->addWidget(new QLabel(p.etiqueta, this), fila, 0);
        // Column 0 is the product's currency and column 1 the store's. Adding them in this order
        // puts a row's two boxes next to each other in m_cajas, as Caja expects.
        for (int columna = 0; columna < (datos.conversion ? 2 : 1); ++columna) {
            auto* caja = new QLineEdit(this);
            caja->setReadOnly(true);
            caja->setAlignment(Qt::AlignRight);
            caja->installEventFilter(this);
            const CajaPrecio c{caja, columna ? datos.simboloTienda : datos.simboloProducto,
                               columna ? p.convertido : p.precio};
            caja->setText(FormatoPrecio(c.simbolo, c.valor));
            m_cajas.push_back(c);
            capa->addWidget(caja, fila, 1 + columna);
        }
        ++fila;
    }
    // Created even without a conversion, so that FechaTipoCambio can read it and answer an empty
    // text.
    m_fecha = new QLabel(this);
    if (datos.conversion) {
        // "dddd d/mmmm/yyyy": weekday name, day, month name, year.
        m_fecha->setText(QLocale(QLocale::Spanish, QLocale::Mexico)
                             .toString(datos.fechaTipoCambio, QStringLiteral("dddd d/MMMM/yyyy")));
        capa->addWidget(new QLabel(QString::fromUtf8("Ultima actualización del tipo de cambio de "
                                                     "la moneda del producto:"),
                                   this),
                        fila, 0, 1, 2);
        capa->addWidget(m_fecha, fila, 2);
        ++fila;
    }
    const sa::win::IniFile ini(datos.tiendaIni.toStdString());
    m_precioTienda = new QLabel(
        NombrePrecioTienda(ini.readInteger("IMPORTARPRODUCTOS", "PrecioStoreAdmin", 0)), this);
    capa->addWidget(new QLabel(QStringLiteral("Precio en Tienda:"), this), fila, 0);
    capa->addWidget(m_precioTienda, fila, 1);
    auto* cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    capa->addWidget(cerrar, fila + 1, datos.conversion ? 2 : 1, Qt::AlignRight);
    if (datos.conversion)
        resize(408, 277);
    else
        resize(259, 253);
}

QLineEdit* TListaPrecios::Caja(int fila, bool convertida) const {
    // The list is taken to hold five prices: 10 boxes mean two per row, 5 mean one. With 10 boxes,
    // row 2 converted is 2 * 2 + 1 = index 5. Asking for a converted box when there is one per row
    // gives nullptr, while a row out of range makes at() throw.
    const std::size_t porFila = m_cajas.size() / 5;
    const std::size_t i = static_cast<std::size_t>(fila) * porFila + (convertida ? 1 : 0);
    return convertida && porFila < 2 ? nullptr : m_cajas.at(i).caja;
}

QString TListaPrecios::PrecioEnTienda() const {
    return m_precioTienda->text();
}

QString TListaPrecios::FechaTipoCambio() const {
    return m_fecha->text();
}

// Formats a box with 5 while it has the focus and with 2 once it loses it. The text is rebuilt
// from the stored value, not from what is displayed, so going back and forth loses no precision.
// The event is then passed on, so the box still handles its focus normally.
bool TListaPrecios::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut)
        for (const CajaPrecio& c : m_cajas)
            if (c.caja == objeto)
                c.caja->setText(
                    FormatoPrecio(c.simbolo, c.valor, evento->type() == QEvent::FocusIn ? 5 : 2));
    return QDialog::eventFilter(objeto, evento);
}

}  // namespace sa::storeadmin
