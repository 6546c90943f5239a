/*
 * Holds the fixed tables of rights positions and converts between three forms of a user's rights:
 * classification, set of ticked positions and stored string. MarcasPorOmision proposes marks for a
 * classification, CadenaPerfil turns marks into the string, and MarcasDeCadena reads the marks
 * back. These conversions share PosicionesMarcables, which gathers its positions from the group
 * tables, so an item added there takes part in all of them. Nothing here changes after start-up,
 * and the functions depend only on their arguments and the tables.
 */
#include "usuarios/PerfilUsuario.h"

#include <algorithm>
#include <array>

namespace sa::storeadmin::usuarios {
namespace {

// In this and the following tables the number is the index into the stored string. Renumbering an
// item would change what strings already saved grant; a new item needs a position that is unused,
// above 0 and below kPosiciones.
constexpr ItemPerfil kArchivo[] = {{"Configurar tienda en Tradevo", 1}};
constexpr ItemPerfil kSincronizacion[] = {{"Sincronizar", 20}, {"Configurar", 21}};
constexpr ItemPerfil kTransmision[] = {
    {"Transmitir y recibir", 22}, {"Configurar", 23},         {"Enviar plantillas", 24},
    {"Enviar solo precios", 25},  {"Recibir plantillas", 26}, {"Consultar pedidos en la Web", 27}};
constexpr ItemPerfil kUtilerias[] = {{"Configuración", 40},       {"Opciones de entorno", 41},
                                     {"Control de archivos", 42}, {"Control de usuarios", 43},
                                     {"Editor de reportes", 44},  {"Reportes de usuario", 45},
                                     {"Cambiar contraseña", 46}};
constexpr ItemPerfil kPedidos[] = {{"Detalle del pedido", 60},    {"Pagos", 61},
                                   {"Grabar pedido en Varo", 62}, {"Cancelar pedido", 63},
                                   {"Eliminar pedido", 64},       {"Enviar correo", 65}};
constexpr ItemPerfil kInventarios[] = {
    {"Detalle categoría", 80},       {"Alta categoría", 81},        {"Eliminar categoría", 82},
    {"Detalle del producto", 83},    {"Alta producto", 84},         {"Eliminar producto", 85},
    {"Importar inventario", 86},     {"Clasificar inventario", 87}, {"Cortar categoría", 88},
    {"Copiar categoría", 89},        {"Cortar producto", 90},       {"Copiar producto", 91},
    {"Subir y bajar categoría", 92}, {"Subir y bajar producto", 93}};
constexpr ItemPerfil kClientes[] = {{"Detalle del cliente", 100},
                                    {"Eliminar clientes", 101},
                                    {"Importar clientes", 102},
                                    {"Enviar correo", 103}};
constexpr ItemPerfil kVendedores[] = {
    {"Detalle del vendedor", 120}, {"Importar vendedores", 121}, {"Enviar correo", 122}};
constexpr ItemPerfil kVisitantes[] = {{"Detalle del visitante", 140},
                                      {"Eliminar visitante", 141},
                                      {"Grabar como cliente", 142},
                                      {"Enviar correo", 143}};
constexpr ItemPerfil kEnvios[] = {
    {"Nueva zona", 160},      {"Nuevo envío", 161},  {"Editar zona", 162},   {"Eliminar zona", 163},
    {"Redefinir zonas", 164}, {"Editar envío", 165}, {"Eliminar envío", 166}};

// The groups hold spans over the arrays above, not copies, so those arrays must keep static
// storage.
const std::array<GrupoPerfil, 10> kGrupos{{
    {"Arc&hivo", kArchivo},
    {"&Sincronización", kSincronizacion},
    {"&Transmisión", kTransmision},
    {"Utile&rías", kUtilerias},
    {"Admon. Pe&didos", kPedidos},
    {"Admon. &Inventarios", kInventarios},
    {"Admon. C&lientes", kClientes},
    {"Admon. &Vendedores", kVendedores},
    {"Admon. Visita&ntes", kVisitantes},
    {"Admon. &Envios", kEnvios},
}};

// What a seller gets: his password, and the detail windows of orders, the
// catalogue, customers and visitors.
constexpr int kVendedor[] = {46, 60, 80, 83, 100, 140};

// Without 20 the mark 21 is dropped, and without 22 the mark 23.
constexpr Dependencia kDependencias[] = {{20, 21}, {22, 23}};

}  // namespace

QString LetraClasificacion(Clasificacion c) {
    switch (c) {
        case Clasificacion::Administrador:
            return QStringLiteral("A");
        case Clasificacion::Vendedor:
            return QStringLiteral("V");
        case Clasificacion::Supervisor:
            return QStringLiteral("S");
        case Clasificacion::Otro:
            return QStringLiteral("O");
        case Clasificacion::Ninguna:
            break;
    }
    return {};
}

// Ninguna is never answered: it is written as an empty letter, and an empty letter reads back as
// Otro.
Clasificacion ClasificacionDeLetra(const QString& letra) {
    const QString l = letra.trimmed().toUpper();
    if (l == u"A")
        return Clasificacion::Administrador;
    if (l == u"V")
        return Clasificacion::Vendedor;
    if (l == u"S")
        return Clasificacion::Supervisor;
    return Clasificacion::Otro;
}

QString TextoClasificacion(const QString& letra) {
    const QString l = letra.trimmed();
    if (l == u"A")
        return QStringLiteral("Administrador");
    if (l == u"V")
        return QStringLiteral("Vendedor");
    if (l == u"S")
        return QStringLiteral("Supervisor");
    return QStringLiteral("Otro");
}

QList<QString> TextosClasificacion() {
    return {QStringLiteral("Administrador(Acceso ilimitado)"), QStringLiteral("Vendedor"),
            QStringLiteral("Supervisor"), QStringLiteral("Otro")};
}

std::span<const GrupoPerfil> GruposPerfil() {
    return kGrupos;
}

QList<int> PosicionesMarcables() {
    QList<int> r;
    for (const GrupoPerfil& g : kGrupos)
        for (const ItemPerfil& i : g.items)
            r << i.posicion;
    // Callers are promised ascending order, and the sort keeps that true even if groups or items
    // are rearranged in the tables.
    std::sort(r.begin(), r.end());
    return r;
}

QSet<int> MarcasPorOmision(Clasificacion c) {
    switch (c) {
        case Clasificacion::Vendedor:
            return QSet<int>(std::begin(kVendedor), std::end(kVendedor));
        case Clasificacion::Supervisor: {
            // The list is kept in a variable because both iterators must come from the same list;
            // two calls would give iterators of two different ones.
            const QList<int> todas = PosicionesMarcables();
            return QSet<int>(todas.begin(), todas.end());
        }
        case Clasificacion::Administrador:
        case Clasificacion::Otro:
        case Clasificacion::Ninguna:
            break;
    }
    return {};
}

// For a seller with the default marks the result has "V" at 0, 46, 60, 80, 83, 100 and 140, "F" at
// the other item positions such as 1 and 20, and blanks at gaps such as 2 to 19.
QString CadenaPerfil(Clasificacion c, const QSet<int>& marcas) {
    if (c == Clasificacion::Administrador)
        return QString(kPosiciones, u'V');
    const QSet<int> efectivas = AplicaDependencias(marcas);
    QString r(kPosiciones, u' ');
    // Set apart from the loop, since no item covers position 0 and it would otherwise stay blank.
    r[0] = u'V';
    for (int p : PosicionesMarcables())
        r[p] = efectivas.contains(p) ? u'V' : u'F';
    return r;
}

QSet<int> MarcasDeCadena(const QString& perfil) {
    QSet<int> r;
    // The size test lets a stored string be shorter than 180 characters: positions past its end
    // count as not ticked. An "F" and a blank are read alike.
    for (int p : PosicionesMarcables())
        if (p < perfil.size() && perfil.at(p) == u'V')
            r.insert(p);
    return r;
}

std::span<const Dependencia> Dependencias() {
    return kDependencias;
}

// Works on its own copy of the marks: {21} becomes empty, {20, 21} stays whole. One pass is enough
// because no governor in the table is itself dependent; a chain of dependencies would make the
// order of the entries matter.
QSet<int> AplicaDependencias(QSet<int> marcas) {
    for (const Dependencia& d : kDependencias)
        if (!marcas.contains(d.gobierna))
            marcas.remove(d.depende);
    return marcas;
}

bool CaracterAdmitido(QChar c) {
    static const QString kRehusados =
        QStringLiteral(" !\"#$%&'()*+,./?@[\\]{}") + QChar(161) + QChar(191);
    // The second test also refuses control characters, for example a tab, code 9, which the list
    // does not name.
    return !kRehusados.contains(c) && c.unicode() >= 32;
}

// An empty text is admitted, so a caller that needs one filled in must test for that itself, as
// ValidaCaptura does.
bool TextoAdmitido(const QString& texto) {
    return std::all_of(texto.begin(), texto.end(), [](QChar c) { return CaracterAdmitido(c); });
}

}  // namespace sa::storeadmin::usuarios
