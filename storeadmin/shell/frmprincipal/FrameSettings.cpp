/*
 * Keeps the settings of one module frame's tool bar, and the orders list's state fonts, in step
 * with the values stored per user. The constructor publishes fields of the object as named
 * components with text properties, and gives TIniOut one line per setting that ties component and
 * property to a key and value name. A property setter changes its field and refreshes what is
 * shown; for the bar this is muestra, which rebuilds pictures, options and button widths from the
 * fields. Aplica and PonFuentes change the same fields from the options' side. GrabaOpciones and
 * GrabaFuentes write the stored values directly, without touching the bar or the list.
 */
#include "frmprincipal/FrameSettings.h"

#include "settings/StoreAdminRegistry.h"
#include "ui/FormProperties.h"
#include "ui/IniOut.h"
#include "ui/VclText.h"
#include "utils/Recursos.h"

#include <QAction>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <span>

namespace sa::storeadmin {
namespace {

namespace vcl = sa::ui::vcl;

// The style's own picture for what the library has none of.
const char* const kImagenCancelar = "SP_DialogCancelButton";

// A button of a module's bar: its value name ("TamanoBoton" + valor; none for a button
// whose size is not kept), the actions it shows (by object name, text or icon text)
// and its picture (none: the action's own "imagen", if any).
struct BotonModulo {
    const char* valor;
    // Unused places are null and creaBotones skips them. Two names put two buttons under one
    // stored size, as "Cortar" does with btnCortar and btnEliminar.
    const char* acciones[2];
    const char* imagen;
};

// The rows are matched by exact text, so a caption changed in the frame must be changed here too,
// or the button loses its picture and its kept size. The last three rows have no value name: they
// give a picture and store nothing.
const BotonModulo kPedidos[] = {
    {"Correo", {"Enviar correo"}, "BMP_ENVIARCORREO"},
    {"Guardar", {"Guardar como..."}, "BMP_GUARDAR"},
    {"Copiar", {"Copiar"}, "BMP_COPIAR"},
    {"Buscar", {"Buscar..."}, "BMP_BUSCAR"},
    {"Restaurar", {"Restaurar"}, "BMP_RESTAURAR"},
    {"Pagar", {"Pagos..."}, "BMP_PAGOS"},
    {"Detalle", {"Detalle..."}, "BMP_DETALLE"},
    {"Eliminar", {"Eliminar"}, "BMP_ELIMINAR"},
    {nullptr, {"Grabar en Varo"}, "BMP_GRABAR"},
    {nullptr, {"Ver Datos del Cliente ..."}, "BMP_CLIENTES"},
    {nullptr, {"Cancelar pedido"}, kImagenCancelar},
};
// No row names a picture, so the buttons take the one in their action's "imagen" property.
// "Agrupa" matches no action; its size is still kept and stored, with no button to apply it to.
const BotonModulo kInventarios[] = {
    {"Detalle", {"btnDetalle"}, nullptr},
    {"NvaCat", {"btnNvaCategoria"}, nullptr},
    {"Copiar", {"btnCopiar"}, nullptr},
    {"Pegar", {"btnPegar"}, nullptr},
    {"Cortar", {"btnCortar", "btnEliminar"}, nullptr},
    {"Buscar", {"actBuscar"}, nullptr},
    {"Clasificar", {"actClasificar"}, nullptr},
    {"Importar", {"actImportar"}, nullptr},
    {"Agrupa", {}, nullptr},
    {"Subir", {"btnSubir"}, nullptr},
    {"Bajar", {"btnBajar"}, nullptr},
    {nullptr, {"tbtnRestaurar"}, nullptr},
};
// The mail button's value is "EnvCorreo" here and "Correo" in the orders frame. The names are part
// of the stored settings, so making them alike would lose what users have saved.
const BotonModulo kClientes[] = {
    {"EnvCorreo", {"Enviar correo"}, "BMP_ENVIARCORREO"},
    {"Guardar", {"Guardar como"}, "BMP_GUARDAR"},
    {"Copiar", {"Copiar"}, "BMP_COPIAR"},
    {"Buscar", {"Buscar..."}, "BMP_BUSCAR"},
    {"Restaurar", {"Restaurar"}, "BMP_RESTAURAR"},
    {"Importar", {"Importar..."}, "BMP_IMPORTAR"},
    {"Eliminar", {"Eliminar"}, "BMP_ELIMINAR"},
    {"Detalle", {"Detalle..."}, "BMP_DETALLE"},
};
const BotonModulo kVendedores[] = {
    {"EnvCorreo", {"Enviar correo"}, "BMP_ENVIARCORREO"},
    {"Guardar", {"Guardar como"}, "BMP_GUARDAR"},
    {"Copiar", {"Copiar"}, "BMP_COPIAR"},
    {"Buscar", {"Buscar..."}, "BMP_BUSCAR"},
    {"Restaurar", {"Restaurar"}, "BMP_RESTAURAR"},
    {"Importar", {"Importar..."}, "BMP_IMPORTAR"},
    {"Detalle", {"Detalle..."}, "BMP_DETALLE"},
};
// "Grabar en Varo" keeps its size here, under "EnviarVaro", while the orders frame's row of the
// same text keeps none.
const BotonModulo kVisitantes[] = {
    {"EnvCorreo", {"Enviar correo"}, "BMP_ENVIARCORREO"},
    {"Guardar", {"Guardar como"}, "BMP_GUARDAR"},
    {"Copiar", {"Copiar"}, "BMP_COPIAR"},
    {"Buscar", {"Buscar..."}, "BMP_BUSCAR"},
    {"Restaurar", {"Restaurar"}, "BMP_RESTAURAR"},
    {"EnviarVaro", {"Grabar en Varo"}, "BMP_GRABAR"},
    {"Eliminar", {"Eliminar"}, "BMP_ELIMINAR"},
    {"Detalle", {"Detalle..."}, "BMP_DETALLE"},
};
const BotonModulo kZonas[] = {
    {"Agregar", {"actNuevoEnvio"}, "BMP_AGREGAR"},
    {"Editar", {"actEditarZona"}, "BMP_EDITAR"},
    {"Eliminar", {"actEliminarZona"}, "BMP_ELIMINAR"},
    {"Redefinir", {"actRedefinir"}, "BMP_ENVIOS"},
    {"NuevaZona", {"actNuevaZona"}, "BMP_NUEVAZONA"},
};

// The span refers to the static tables above, so it stays valid after the return. General has no
// table and gives an empty span, for which creaBotones makes no buttons.
std::span<const BotonModulo> botonesDe(ModuloEntorno modulo) {
    switch (modulo) {
        case ModuloEntorno::Pedidos:
            return kPedidos;
        case ModuloEntorno::Inventario:
            return kInventarios;
        case ModuloEntorno::Clientes:
            return kClientes;
        case ModuloEntorno::Vendedores:
            return kVendedores;
        case ModuloEntorno::Visitantes:
            return kVisitantes;
        case ModuloEntorno::Zonas:
            return kZonas;
        case ModuloEntorno::General:
            break;
    }
    return {};
}

// The action property in which creaBotones leaves the picture's name for cargaImagenes. It is
// apart from the frame's own "imagen", which is read and not overwritten.
const char* const kImagen = "sa_imagen";

// The orders frame's value of each state font (its own names, which differ from the
// environment options' in two of them).
const char* const kValoresFuente[] = {"FontNuevo",      "FontCancelado",   "FontFacturado",
                                      "FontProceso",    "FontRemisionado", "FontRemFact",
                                      "FontFactPar",    "FontRemPar",      "FontFactdev",
                                      "FontFactParDev", "FontRemParDev"};
// Serves both as the first font of each state and as the default in the stored lines. Its parts
// are separated by '|', so it does not disturb the ';' that separates the fields of a line.
const QString kFuentePredeterminada =
    QStringLiteral("1|clWindowText|-11|MS Sans Serif|fpDefault|8|[]");

// The key is relative to the user's own. GrabaValorUsuario and ValorUsuarioPredeterminado take it
// in this form, while the constructor passes it through LlaveUsuario for TIniOut.
QString llaveBarra(ModuloEntorno modulo) {
    return NombreModuloEntorno(modulo) + QStringLiteral("\\TBar");
}

const QString kListado = QStringLiteral("Pedidos\\Listado");

// The comparison is exact, including case and dots. The icon text helps when the caption has a
// shortcut mark: "&Copiar" is not equal to "Copiar", but the icon text Qt derives from it is.
bool coincide(const QAction* accion, const char* id) {
    const QString n = QString::fromUtf8(id);
    return accion->objectName() == n || accion->text() == n || accion->iconText() == n;
}

// A Boolean kept in a field, shown again when it changes.
void defineBooleano(QObject* componente, const char* propiedad, bool& campo,
                    std::function<void()> muestra) {
    // The field is captured by reference, so it must live as long as the property can be read or
    // set. It is changed before muestra runs, since muestra works from the fields.
    sa::ui::defineProperty(
        componente, QString::fromLatin1(propiedad), [&campo] { return vcl::boolText(campo); },
        [&campo, muestra = std::move(muestra)](const QString& texto) {
            campo = vcl::boolFromText(texto);
            muestra();
            return true;
        });
}

}  // namespace

// The order matters: the bar gets its final name before the lines quote it, and creaBotones fills
// m_botones before the loop that writes their lines. Stored values are not read here; until Load
// is called the bar shows the fields' starting values.
FrameSettings::FrameSettings(QWidget& frame, QToolBar& bar, ModuloEntorno modulo, QTableView* lista)
    : m_frame(frame), m_bar(bar), m_lista(lista) {
    // The bar's name is the frame's own: the main window's settings look for "ToolBar1"
    // among all the window's widgets, the frames' included.
    if (m_bar.objectName().isEmpty() || m_bar.objectName() == QLatin1String("ToolBar1"))
        m_bar.setObjectName(QStringLiteral("tb") + NombreModuloEntorno(modulo));
    m_iniOut = new sa::ui::TIniOut(&m_frame);
    m_iniOut->setObjectName(QStringLiteral("IniOut1"));
    const QString llave = QLatin1Char('\\') + LlaveUsuario(llaveBarra(modulo));
    const QString barra = m_bar.objectName();
    auto linea = [](const QString& componente, const char* propiedad, const QString& defecto,
                    const QString& llave, const QString& valor) {
        // The fields are component, property, default, key and value name, then two fixed ones.
        // The picture height gives "ImageList1;Height;16;<key>;AltoImagen;1;0". The arguments go
        // in with a single arg call, so a '%' inside one of them is not replaced again.
        return QStringLiteral("%1;%2;%3;%4;%5;1;0")
            .arg(componente, QLatin1String(propiedad), defecto, llave, valor);
    };
    const QString verdadero = QStringLiteral("True");
    QStringList lineas{linea(barra, "List", verdadero, llave, QStringLiteral("AlineaTBar"))};

    creaBotones(modulo);
    for (const Boton& b : m_botones) {
        const QString valor = QStringLiteral("TamanoBoton") + b.valor;
        // The default is the predefined value for this button if there is one, otherwise "True".
        // The component and the stored value share the name in valor, which creaBotones must build
        // in the same way.
        lineas << linea(valor, "AutoSize",
                        ValorUsuarioPredeterminado(llaveBarra(modulo), valor).value_or(verdadero),
                        llave, valor);
    }
    lineas << linea(barra, "ShowCaptions", verdadero, llave,
                    QStringLiteral("MuestraCaptionToolBar"))
           << linea(barra, "Visible", verdadero, llave, QStringLiteral("VisibleTBar"))
           << linea(barra, "AutoSize", verdadero, llave, QStringLiteral("TamanoTBar"))
           << linea(QStringLiteral("ImageList1"), "Height", QStringLiteral("16"), llave,
                    QStringLiteral("AltoImagen"))
           << linea(QStringLiteral("ImageList1"), "Width", QStringLiteral("16"), llave,
                    QStringLiteral("AnchoImagen"));

    defineBooleano(&m_bar, "List", m_alineada, [this] { muestra(); });
    defineBooleano(&m_bar, "ShowCaptions", m_textos, [this] { muestra(); });
    // A bar here always fits its buttons; the value is kept for the options.
    defineBooleano(&m_bar, "AutoSize", m_ajustada, [] {});
    // A bare object that carries the picture size, so that the ImageList1 lines have a component
    // to name. The frame owns it.
    auto* imagenes = new QObject(&m_frame);
    imagenes->setObjectName(QStringLiteral("ImageList1"));
    for (auto [propiedad, campo] : {std::pair{"Height", &m_alto}, std::pair{"Width", &m_ancho}})
        sa::ui::defineProperty(
            imagenes, QString::fromLatin1(propiedad), [campo] { return QString::number(*campo); },
            [this, campo](const QString& texto) {
                bool ok = false;
                const int valor = texto.trimmed().toInt(&ok);
                // Text that is not a number, zero or a negative size is refused and the field
                // keeps its value: " 28 " gives 28, "0" and "abc" change nothing.
                if (!ok || valor <= 0)
                    return false;
                *campo = valor;
                muestra();
                return true;
            });

    // Other modules, and an orders frame without a list, get no font lines. State i takes its
    // selector from EstadosPedido and its value name from kValoresFuente, so both must keep the
    // same order.
    if (modulo == ModuloEntorno::Pedidos && m_lista) {
        creaFuentes();
        const QString listado = QLatin1Char('\\') + LlaveUsuario(kListado);
        for (std::size_t i = 0; i < EstadosPedido().size(); ++i)
            lineas << linea(QString::fromLatin1(EstadosPedido()[i].selector), "Font",
                            kFuentePredeterminada, listado, QString::fromLatin1(kValoresFuente[i]));
    }
    m_iniOut->Items = lineas;
    muestra();
}

FrameSettings::~FrameSettings() = default;

// Joins the module's table to the actions already on the bar, so the frame must have filled the
// bar before this object is made. A row without a match still gets its entry if it has a value
// name.
void FrameSettings::creaBotones(ModuloEntorno modulo) {
    for (const BotonModulo& definicion : botonesDe(modulo)) {
        Boton boton;
        if (definicion.valor)
            boton.valor = QString::fromLatin1(definicion.valor);
        for (QAction* accion : m_bar.actions()) {
            bool es = false;
            for (const char* id : definicion.acciones)
                es = es || (id && coincide(accion, id));
            if (!es)
                continue;
            // The picture named in the table wins over the action's own "imagen". With neither,
            // the action keeps the icon it has.
            if (definicion.imagen)
                accion->setProperty(kImagen, QString::fromLatin1(definicion.imagen));
            else if (accion->property("imagen").isValid())
                accion->setProperty(kImagen, accion->property("imagen"));
            // Separators and other widgets on the bar are not tool buttons and are left out of the
            // sizing.
            if (auto* b = qobject_cast<QToolButton*>(m_bar.widgetForAction(accion)))
                boton.botones.push_back(b);
        }
        // Rows without a value name have received their picture by now; they get no entry, no
        // stored size and no part in the shared width.
        if (boton.valor.isEmpty())
            continue;
        // The property functions keep the index and not a reference, since appending later rows
        // may move the entries.
        const std::size_t i = m_botones.size();
        m_botones.push_back(std::move(boton));
        auto* componente = new QObject(&m_frame);
        componente->setObjectName(QStringLiteral("TamanoBoton") + m_botones[i].valor);
        sa::ui::defineProperty(
            componente, QStringLiteral("AutoSize"),
            [this, i] { return vcl::boolText(m_botones[i].ajustado); },
            [this, i](const QString& texto) {
                m_botones[i].ajustado = vcl::boolFromText(texto);
                muestra();
                return true;
            });
    }
}

// Needs m_lista, which the constructor has tested before the call. The selectors made here are
// bare objects that carry a Font property; setting it changes one state and applies the whole set
// to the list again.
void FrameSettings::creaFuentes() {
    for (std::size_t i = 0; i < EstadosPedido().size(); ++i) {
        m_fuentes[i] = FuenteDeTexto(kFuentePredeterminada);
        auto* selector = new QObject(&m_frame);
        selector->setObjectName(QString::fromLatin1(EstadosPedido()[i].selector));
        sa::ui::defineProperty(
            selector, QStringLiteral("Font"), [this, i] { return TextoFuente(m_fuentes[i]); },
            [this, i](const QString& texto) {
                m_fuentes[i] = FuenteDeTexto(texto);
                if (m_lista)
                    AplicaFuentesEstado(*m_lista, m_fuentes);
                return true;
            });
    }
    AplicaFuentesEstado(*m_lista, m_fuentes);
}

// The inverse of Aplica, worked out from the fields. Captions are tested first: with m_textos
// false the result is SinEtiquetas whatever m_alineada says; with captions, m_alineada chooses
// between SelectivoDerecha and Etiquetas. Visibility is read with isHidden, because a bar on a
// page that is not showing is not visible although nobody hid it.
OpcionesBarra FrameSettings::Opciones() const {
    OpcionesBarra o;
    o.visible = !m_bar.isHidden();
    o.icono = m_alto == kIconosPequenos ? 1 : 0;
    o.texto = !m_textos    ? static_cast<int>(TextoBarra::SinEtiquetas)
              : m_alineada ? static_cast<int>(TextoBarra::SelectivoDerecha)
                           : static_cast<int>(TextoBarra::Etiquetas);
    return o;
}

// The pictures come first, because the options depend on whether there are any and the width hints
// below depend on the icons.
void FrameSettings::muestra() {
    cargaImagenes();
    AplicaOpcionesBarra(m_bar, Opciones(), HayImagenes());
    // The buttons that do not fit their own labels share one width, the widest of theirs.
    int ancho = 0;
    for (const Boton& b : m_botones)
        for (QToolButton* boton : b.botones) {
            // Clears the width left by an earlier pass, which a button that now fits its own label
            // would otherwise keep. With hints of 40, 62 and 55 among the buttons that do not, all
            // three end at 62.
            boton->setMinimumWidth(0);
            if (!b.ajustado)
                ancho = std::max(ancho, boton->sizeHint().width());
        }
    for (const Boton& b : m_botones)
        if (!b.ajustado)
            for (QToolButton* boton : b.botones)
                boton->setMinimumWidth(ancho);
}

void FrameSettings::cargaImagenes() {
    const TRecursosDLL* recursos = Recursos();
    // Without the resource library the actions keep their icons, the style's cancel picture
    // included.
    if (!recursos)
        return;
    // There are two sets of pictures: kIconosPequenos takes "_16" and every other height takes
    // "_28".
    const QString tamano =
        m_alto == kIconosPequenos ? QStringLiteral("_16") : QStringLiteral("_28");
    for (QAction* accion : m_bar.actions()) {
        const QString nombre = accion->property(kImagen).toString();
        if (nombre.isEmpty())
            continue;
        // This name belongs to the Qt style and not to the library, so it is handled before the
        // lookup.
        if (nombre == QLatin1String(kImagenCancelar)) {
            accion->setIcon(m_bar.style()->standardIcon(QStyle::SP_DialogCancelButton));
            continue;
        }
        QList<QPixmap> lista;
        // The picture of the wanted size is tried first and then the plain name, such as
        // "BMP_COPIAR_16" and then "BMP_COPIAR". If neither yields a usable picture, the present
        // icon stays.
        if (recursos->ExisteRecurso(nombre + tamano))
            recursos->LlenaListaImagenesMascara({nombre + tamano}, lista);
        else if (recursos->ExisteRecurso(nombre))
            recursos->LlenaListaImagenesMascara({nombre}, lista);
        if (!lista.isEmpty() && !lista.first().isNull())
            accion->setIcon(QIcon(lista.first()));
    }
}

// The setters may already have refreshed the bar value by value; the last muestra shows the
// complete set, and does so even if no setter ran.
void FrameSettings::Load() {
    m_iniOut->Load();
    muestra();
}

void FrameSettings::Save() {
    m_iniOut->Save();
}

void FrameSettings::Aplica(const OpcionesBarra& o, bool iconos) {
    // Set on the bar before muestra, which reads the visibility back from there through Opciones.
    m_bar.setVisible(o.visible);
    // Etiquetas gives alineada false and textos true, SelectivoDerecha gives true and true,
    // SinEtiquetas gives true and false. Opciones turns these pairs back into the same options.
    m_alineada = o.texto != static_cast<int>(TextoBarra::Etiquetas);
    m_textos = o.texto != static_cast<int>(TextoBarra::SinEtiquetas);
    // Labels under the pictures give the buttons one width; the other options let each
    // button fit its own label.
    for (Boton& b : m_botones)
        b.ajustado = m_alineada;
    // Without iconos the picture size stays as it was. The changes live in the fields and the bar
    // until Save, or GrabaOpciones with the same options, stores them.
    if (iconos)
        m_alto = m_ancho = o.TamanoIcono();
    muestra();
}

// The fonts are kept even when there is no list to show them on.
void FrameSettings::PonFuentes(const FuentesEstado& fuentes) {
    m_fuentes = fuentes;
    if (m_lista)
        AplicaFuentesEstado(*m_lista, m_fuentes);
}

// Writes the value names that the constructor's lines use, so a later Load finds the choice. It
// works from its arguments alone and takes the buttons from BotonesModulo, not from m_botones. The
// first write that throws ends the rest, and the values already written stay.
void FrameSettings::GrabaOpciones(ModuloEntorno modulo, const OpcionesBarra& o) {
    const QString llave = llaveBarra(modulo);
    const bool alineada = o.texto != static_cast<int>(TextoBarra::Etiquetas);
    try {
        GrabaValorUsuario(llave, QStringLiteral("AlineaTBar"), vcl::boolText(alineada));
        GrabaValorUsuario(llave, QStringLiteral("MuestraCaptionToolBar"),
                          vcl::boolText(o.texto != static_cast<int>(TextoBarra::SinEtiquetas)));
        GrabaValorUsuario(llave, QStringLiteral("VisibleTBar"), vcl::boolText(o.visible));
        for (const QString& boton : BotonesModulo(NombreModuloEntorno(modulo)))
            GrabaValorUsuario(llave, QStringLiteral("TamanoBoton") + boton,
                              vcl::boolText(alineada));
        for (const char* valor : {"AltoImagen", "AnchoImagen"})
            GrabaValorUsuario(llave, QString::fromLatin1(valor), QString::number(o.TamanoIcono()));
    } catch (const std::exception&) {
        // A registry that cannot be written loses the choice, as a form's settings do.
    }
}

// Font i goes to the value name in place i of kValoresFuente, the pairing the constructor uses for
// its lines. A failed write is passed over silently and the fonts after it are not stored.
void FrameSettings::GrabaFuentes(const FuentesEstado& fuentes) {
    try {
        for (std::size_t i = 0; i < fuentes.size(); ++i)
            GrabaValorUsuario(kListado, QString::fromLatin1(kValoresFuente[i]),
                              TextoFuente(fuentes[i]));
    } catch (const std::exception&) {
    }
}

}  // namespace sa::storeadmin
