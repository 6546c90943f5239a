/*
 * Stores toolbar options and order-state fonts as text values per user, reads them back and puts
 * them on live widgets. Readers turn missing or unusable text into defaults, so the functions that
 * apply the options work with values already in range. The position in kEstados links a state's
 * stored name, its text in the orders list and its entry in a FuentesEstado array.
 */
#include "usuarios/OpcionesEntorno.h"

#include "settings/StoreAdminRegistry.h"
#include "ui/VclText.h"
#include "utils/Recursos.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace sa::storeadmin {
namespace {

// The row order is a contract: index i here is index i in each FuentesEstado. The third text names
// the stored value, so changing it loses sight of fonts already kept. The fourth is what the list
// cell is compared with and can differ from the first, as "Remi_Fact" does from "Remisionado y
// facturado".
const std::array<EstadoPedido, 11> kEstados{{
    {"Nuevo", "dlgNuevo", "FontNuevo", "Nuevo"},
    {"Cancelado", "dlgCancelado", "FontCancelado", "Cancelado"},
    {"Facturado", "dlgFacturado", "FontFacturado", "Facturado"},
    {"En proceso", "dlgProceso", "FontProceso", "En proceso"},
    {"Remisionado", "dlgRemisionado", "FontRemisionado", "Remisionado"},
    {"Remisionado y facturado", "dlgRemFac", "FontRemFac", "Remi_Fact"},
    {"Facturado parcialmente", "dlgFactPar", "FontFactPar", "Fact_Parcial"},
    {"Remisionado parcialmente", "dlgRemPar", "FontRemPar", "Remi_Parcial"},
    {"Factura devuelta", "dlgFactDev", "FontFactDev", "Facturado_Dev"},
    {"Factura parcialmente devuelta", "dlgFactParDev", "FontFactParDev", "Fact_Parcial_Dev"},
    {"Devuelta", "dlgRemParDev", "FontRemParDev", "Devuelta"},
}};

// Serves both as the default for a value that is not stored and as the text FuenteDeTexto
// recognises, so the two uses must stay identical.
const QString kFuentePredeterminada =
    QStringLiteral("1|clWindowText|-11|MS Sans Serif|fpDefault|8|[]");

// The key uses the registry name, not the enumerator: Inventario gives "Inventarios\OpEntorno".
QString llave(ModuloEntorno modulo) {
    return NombreModuloEntorno(modulo) + QStringLiteral("\\OpEntorno");
}

// Out-of-range numbers give the default and are not clamped: with defecto 1 and maximo 2, "5",
// "-1", "abc" and an empty text all give 1, while " 2 " gives 2.
int entero(const QString& texto, int defecto, int maximo) {
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    return ok && v >= 0 && v <= maximo ? v : defecto;
}

// The "Estatus" column of the orders list, drawn with each state's font.
class DelegadoEstado : public QStyledItemDelegate {
public:
    // The fonts are copied, so the caller's array need not outlive the delegate.
    DelegadoEstado(const FuentesEstado& fuentes, QObject* parent)
        : QStyledItemDelegate(parent), m_fuentes(fuentes) {}
    void PonFuentes(const FuentesEstado& fuentes) { m_fuentes = fuentes; }

protected:
    void initStyleOption(QStyleOptionViewItem* opcion, const QModelIndex& indice) const override {
        QStyledItemDelegate::initStyleOption(opcion, indice);
        const QString nombre = indice.data().toString().trimmed();
        for (std::size_t i = 0; i < kEstados.size(); ++i) {
            if (nombre.compare(QString::fromUtf8(kEstados[i].texto), Qt::CaseInsensitive) != 0)
                continue;
            opcion->font = m_fuentes[i].fuente;
            // The metrics filled in by the base class belong to the previous font; text would be
            // measured with the wrong widths if they stayed.
            opcion->fontMetrics = QFontMetrics(opcion->font);
            // An invalid colour leaves the palette's own text colour.
            if (m_fuentes[i].color.isValid())
                opcion->palette.setColor(QPalette::Text, m_fuentes[i].color);
            return;
        }
    }

private:
    FuentesEstado m_fuentes;
};

}  // namespace

QString NombreModuloEntorno(ModuloEntorno modulo) {
    switch (modulo) {
        case ModuloEntorno::General:
            return QStringLiteral("General");
        case ModuloEntorno::Pedidos:
            return QStringLiteral("Pedidos");
        case ModuloEntorno::Inventario:
            return QStringLiteral("Inventarios");
        case ModuloEntorno::Clientes:
            return QStringLiteral("Clientes");
        case ModuloEntorno::Vendedores:
            return QStringLiteral("Vendedores");
        case ModuloEntorno::Visitantes:
            return QStringLiteral("Visitantes");
        case ModuloEntorno::Zonas:
            return QStringLiteral("Zonas");
    }
    // Reached only by a value outside the enumerators. Having no default label lets a compiler
    // warn when a new module lacks its name.
    return {};
}

OpcionesBarra LeeOpcionesBarra(ModuloEntorno modulo) {
    const QString k = llave(modulo);
    OpcionesBarra o;
    o.visible = ui::vcl::boolFromText(
        LeeValorUsuario(k, QStringLiteral("ChecaConfTBar"), QStringLiteral("True")));
    // The upper limits are the last valid choices: 1 for the two icon sizes, 2 for the three
    // TextoBarra values.
    o.icono = entero(LeeValorUsuario(k, QStringLiteral("ItemCmbIcono"), QStringLiteral("1")), 1, 1);
    o.texto = entero(LeeValorUsuario(k, QStringLiteral("ItemCmbTexto"), QStringLiteral("1")), 1, 2);
    return o;
}

void GrabaOpcionesBarra(ModuloEntorno modulo, const OpcionesBarra& o) {
    const QString k = llave(modulo);
    const QString visible = ui::vcl::boolText(o.visible);
    GrabaValorUsuario(k, QStringLiteral("ChecaConfTBar"), visible);
    // These four repeat the visibility flag for the dialog's controls; LeeOpcionesBarra does not
    // read them back.
    for (const char* nombre :
         {"HabilitaEtiqIc", "HabilitaEtiqTxt", "HabilitaCmbIc", "HabilitaCmbtxt"})
        GrabaValorUsuario(k, QString::fromLatin1(nombre), visible);
    GrabaValorUsuario(k, QStringLiteral("ItemCmbIcono"), QString::number(o.icono));
    GrabaValorUsuario(k, QStringLiteral("ItemCmbTexto"), QString::number(o.texto));
}

bool HayImagenes() {
    return Recursos() != nullptr;
}

void AplicaOpcionesBarra(QToolBar& barra, const OpcionesBarra& o, bool iconos) {
    // isVisibleTo tells whether the bar would appear once its parent does, so a bar in a window
    // not yet shown is not taken for a hidden one.
    if (barra.isVisibleTo(barra.parentWidget()) != o.visible)
        barra.setVisible(o.visible);
    const Qt::ToolButtonStyle estilo =
        o.texto == static_cast<int>(TextoBarra::Etiquetas)          ? Qt::ToolButtonTextUnderIcon
        : o.texto == static_cast<int>(TextoBarra::SelectivoDerecha) ? Qt::ToolButtonTextBesideIcon
                                                                    : Qt::ToolButtonIconOnly;
    // The bar's style goes first because it spreads to the buttons of its actions; the text-only
    // exception below would otherwise be overwritten.
    barra.setToolButtonStyle(estilo);
    // Buttons placed as widgets (those with a drop-down) follow the bar too; a button
    // without a picture keeps its label, or it would be blank.
    for (QToolButton* boton : barra.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        const QAction* accion = boton->defaultAction();
        // The button may have no default action, and the picture can come from either of the two,
        // so both are looked at.
        const bool sinImagen = boton->icon().isNull() && (!accion || accion->icon().isNull());
        boton->setToolButtonStyle(sinImagen ? Qt::ToolButtonTextOnly : estilo);
    }
    if (iconos)
        barra.setIconSize(QSize(o.TamanoIcono(), o.TamanoIcono()));
}

const std::array<EstadoPedido, 11>& EstadosPedido() {
    return kEstados;
}

QString TextoFuente(const FuenteEstado& f) {
    return ui::vcl::fontText(f.fuente, f.color);
}

FuenteEstado FuenteDeTexto(const QString& texto) {
    FuenteEstado f;
    f.fuente = QApplication::font();
    f.color = QApplication::palette().color(QPalette::Text);
    // The original forms' own font stands for the program's here.
    if (texto.trimmed() == kFuentePredeterminada)
        return f;
    // The conversion works on a copy, so a text that fails halfway cannot leave a half-changed
    // font in the fallback.
    FuenteEstado leida = f;
    if (ui::vcl::applyFontText(texto, leida.fuente, leida.color))
        return leida;
    return f;
}

FuentesEstado LeeFuentesEstado() {
    FuentesEstado r;
    const QString k = llave(ModuloEntorno::Pedidos);
    for (std::size_t i = 0; i < kEstados.size(); ++i)
        r[i] = FuenteDeTexto(
            LeeValorUsuario(k, QString::fromLatin1(kEstados[i].valor), kFuentePredeterminada));
    return r;
}

void GrabaFuentesEstado(const FuentesEstado& fuentes) {
    const QString k = llave(ModuloEntorno::Pedidos);
    for (std::size_t i = 0; i < kEstados.size(); ++i)
        GrabaValorUsuario(k, QString::fromLatin1(kEstados[i].valor), TextoFuente(fuentes[i]));
}

void AplicaFuentesEstado(QTableView& lista, const FuentesEstado& fuentes) {
    // Without a model there are no headers to search, so the list needs its model before this
    // call.
    const QAbstractItemModel* modelo = lista.model();
    if (!modelo)
        return;
    for (int c = 0; c < modelo->columnCount(); ++c) {
        if (modelo->headerData(c, Qt::Horizontal).toString().trimmed() != u"Estatus")
            continue;
        // A second call updates the delegate already in place; creating another each time would
        // pile them up as children of the view until it is destroyed.
        if (auto* d = dynamic_cast<DelegadoEstado*>(lista.itemDelegateForColumn(c)))
            d->PonFuentes(fuentes);
        else
            lista.setItemDelegateForColumn(c, new DelegadoEstado(fuentes, &lista));
        break;
    }
    // Changing the delegate's fonts does not repaint the cells by itself.
    lista.viewport()->update();
}

}  // namespace sa::storeadmin
