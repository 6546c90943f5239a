/*
 * Turns a report definition into JSON text and back, and moves that text to and from disk. Reading
 * goes from load to fromJson, which settles first that the text is a report of a known version and
 * then takes each value through small typed readers; these give the default for a missing or null
 * key and throw ReportFormatError for a value of the wrong kind. Writing goes from save to toJson.
 * The word tables serve both directions, so a word changed in one place changes for reading and
 * writing alike, and files already saved with the former word no longer load.
 */
#include "reportes/ReportDefinition.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace sa::storeadmin {
namespace {

// The words of the closed lists, in the order of their enums.
template <typename E, std::size_t N>
struct Words {
    std::pair<E, const char*> items[N];

    // An enum value that has no word is written as the first entry, so the order of each table
    // matters: for kFormatos that would be "texto".
    QString text(E value) const {
        for (const auto& [e, w] : items)
            if (e == value)
                return QString::fromLatin1(w);
        return QString::fromLatin1(items[0].second);
    }
    // A missing or null key takes the fallback, while a word outside the table is an error. The
    // comparison is exact, so "centro" is read and "Centro" is refused.
    E value(const QJsonObject& o, const char* key, E fallback) const {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return fallback;
        const QString s = v.toString();
        for (const auto& [e, w] : items)
            if (s == QLatin1String(w))
                return e;
        throw ReportFormatError("unknown value \"" + s.toStdString() + "\" of \"" + key + "\"");
    }
};

constexpr Words<Alignment, 3> kAlineaciones{
    {{Alignment::Left, "izquierda"}, {Alignment::Center, "centro"}, {Alignment::Right, "derecha"}}};
constexpr Words<ColumnFormat, 6> kFormatos{{{ColumnFormat::Text, "texto"},
                                            {ColumnFormat::Integer, "entero"},
                                            {ColumnFormat::Number, "numero"},
                                            {ColumnFormat::Money, "moneda"},
                                            {ColumnFormat::Date, "fecha"},
                                            {ColumnFormat::YesNo, "sino"}}};
constexpr Words<TotalKind, 3> kTotales{
    {{TotalKind::None, ""}, {TotalKind::Sum, "suma"}, {TotalKind::Count, "cuenta"}}};
constexpr Words<Band, 4> kBandas{{{Band::Title, "titulo"},
                                  {Band::PageHeader, "encabezado"},
                                  {Band::Summary, "resumen"},
                                  {Band::PageFooter, "pie"}}};

// Only a missing or null key takes the fallback. A text that is present but empty is kept, so a
// report saved with its "textoTotal" cleared does not get "Total" back when loaded.
QString text(const QJsonObject& o, const char* key, const QString& fallback = {}) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isString())
        throw ReportFormatError(std::string("\"") + key + "\" is not a text");
    return v.toString();
}

// Zero is accepted and only negative values are refused, so a margin of 0 loads. There is no upper
// limit here; a caller that needs one checks it afterwards, as is done for the label size.
double number(const QJsonObject& o, const char* key, double fallback) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isDouble() || v.toDouble() < 0)
        throw ReportFormatError(std::string("\"") + key + "\" is not a positive number");
    return v.toDouble();
}

// A missing list counts as an empty one, so a report without "columnas" or "etiquetas" still
// loads.
QJsonArray array(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        throw ReportFormatError(std::string("\"") + key + "\" is not a list");
    return v.toArray();
}

// The caller's description goes into the message as it stands, so it must bring its own quotes
// when it is a key.
QJsonObject object(const QJsonValue& v, const char* what) {
    if (!v.isObject())
        throw ReportFormatError(std::string(what) + " is not an object");
    return v.toObject();
}

}  // namespace

// False for a report without columns.
bool ReportDefinition::tieneTotales() const {
    return std::any_of(columnas.begin(), columnas.end(),
                       [](const ReportColumn& c) { return c.total != TotalKind::None; });
}

int ReportDefinition::RemoveMarkedLabels() {
    // The size has to be taken before the removal, since the answer is the difference: 5 labels of
    // which 2 are marked leave 3 and answer 2.
    const auto antes = etiquetas.size();
    etiquetas.removeIf([](const ReportLabel& l) {
        return l.nombre.startsWith(QLatin1String(kPrefijoMarcadas), Qt::CaseSensitive);
    });
    return static_cast<int>(antes - etiquetas.size());
}

// Writes every key, also those at their defaults, so a saved file does not depend on what a later
// default may be. QJsonObject keeps its keys sorted, so the file does not follow the order of the
// inserts. A key added here must be read in fromJson as well, or it is lost on loading.
QByteArray ReportDefinition::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("formato"), QString::fromLatin1(kFormato));
    o.insert(QStringLiteral("version"), kVersion);
    o.insert(QStringLiteral("titulo"), titulo);
    o.insert(QStringLiteral("consulta"), consulta);
    o.insert(QStringLiteral("tabla"), tabla);
    o.insert(QStringLiteral("orientacion"),
             horizontal ? QStringLiteral("horizontal") : QStringLiteral("vertical"));
    o.insert(QStringLiteral("margen"), margen);
    // Written even when the report is not grouped; the empty "campo" then says so when it is read
    // back.
    QJsonObject g;
    g.insert(QStringLiteral("campo"), agrupacion.campo);
    g.insert(QStringLiteral("titulo"), agrupacion.titulo);
    g.insert(QStringLiteral("campoDescripcion"), agrupacion.campoDescripcion);
    g.insert(QStringLiteral("textoTotal"), agrupacion.textoTotal);
    o.insert(QStringLiteral("agrupacion"), g);
    o.insert(QStringLiteral("textoTotal"), textoTotal);
    QJsonArray cols;
    for (const ReportColumn& c : columnas) {
        QJsonObject j;
        j.insert(QStringLiteral("campo"), c.campo);
        j.insert(QStringLiteral("titulo"), c.titulo);
        j.insert(QStringLiteral("ancho"), c.ancho);
        j.insert(QStringLiteral("alineacion"), kAlineaciones.text(c.alineacion));
        j.insert(QStringLiteral("formato"), kFormatos.text(c.formato));
        j.insert(QStringLiteral("total"), kTotales.text(c.total));
        cols.append(j);
    }
    o.insert(QStringLiteral("columnas"), cols);
    QJsonArray labels;
    for (const ReportLabel& l : etiquetas) {
        QJsonObject j;
        j.insert(QStringLiteral("nombre"), l.nombre);
        j.insert(QStringLiteral("banda"), kBandas.text(l.banda));
        j.insert(QStringLiteral("texto"), l.texto);
        j.insert(QStringLiteral("alineacion"), kAlineaciones.text(l.alineacion));
        j.insert(QStringLiteral("tamano"), l.tamano);
        j.insert(QStringLiteral("negrita"), l.negrita);
        labels.append(j);
    }
    o.insert(QStringLiteral("etiquetas"), labels);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// The checks run from the outside in: syntax, object, "formato", "version", and only then the
// fields. The report is built in a local variable, so an error at any point leaves the caller
// without a half-filled one.
ReportDefinition ReportDefinition::fromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw ReportFormatError("not a report: " + error.errorString().toStdString());
    if (!doc.isObject())
        throw ReportFormatError("not a report: the file holds no object");
    const QJsonObject o = doc.object();
    // A missing "formato", or one that is not a text, becomes an empty string here and is refused
    // like a foreign one.
    if (o.value(QStringLiteral("formato")).toString() != QLatin1String(kFormato))
        throw ReportFormatError("not a report of this program");
    // Unlike the fields below, the version has no default: a missing one is not a number and is
    // refused. toInt answers 0 for a number that is not whole, so 1.5 fails the lower limit.
    const QJsonValue version = o.value(QStringLiteral("version"));
    if (!version.isDouble() || version.toInt() < 1 || version.toInt() > kVersion)
        throw ReportFormatError("a report of a version this program does not read");

    // Starts with the defaults of the struct, which are then passed as fallbacks. They are stated
    // only in the header: without "margen" the report keeps 15.
    ReportDefinition r;
    r.titulo = text(o, "titulo");
    r.consulta = text(o, "consulta");
    r.tabla = text(o, "tabla");
    const QString orientacion = text(o, "orientacion", QStringLiteral("vertical"));
    if (orientacion != QLatin1String("vertical") && orientacion != QLatin1String("horizontal"))
        throw ReportFormatError("unknown value \"" + orientacion.toStdString() +
                                "\" of \"orientacion\"");
    r.horizontal = orientacion == QLatin1String("horizontal");
    r.margen = number(o, "margen", r.margen);
    // Absent or null leaves the report ungrouped; anything else has to be an object.
    if (const QJsonValue g = o.value(QStringLiteral("agrupacion"));
        !g.isUndefined() && !g.isNull()) {
        const QJsonObject j = object(g, "\"agrupacion\"");
        r.agrupacion.campo = text(j, "campo");
        r.agrupacion.titulo = text(j, "titulo");
        r.agrupacion.campoDescripcion = text(j, "campoDescripcion");
        r.agrupacion.textoTotal = text(j, "textoTotal");
    }
    r.textoTotal = text(o, "textoTotal", r.textoTotal);
    // One bad column rejects the whole report; none is skipped.
    for (const QJsonValue& v : array(o, "columnas")) {
        const QJsonObject j = object(v, "a column");
        ReportColumn c;
        c.campo = text(j, "campo");
        c.titulo = text(j, "titulo");
        c.ancho = number(j, "ancho", c.ancho);
        c.alineacion = kAlineaciones.value(j, "alineacion", c.alineacion);
        c.formato = kFormatos.value(j, "formato", c.formato);
        c.total = kTotales.value(j, "total", c.total);
        r.columnas.append(c);
    }
    for (const QJsonValue& v : array(o, "etiquetas")) {
        const QJsonObject j = object(v, "a label");
        ReportLabel l;
        l.nombre = text(j, "nombre");
        l.banda = kBandas.value(j, "banda", l.banda);
        l.texto = text(j, "texto");
        l.alineacion = kAlineaciones.value(j, "alineacion", l.alineacion);
        // Checked as a number first: a size beyond int has no int to become.
        const double tamano = number(j, "tamano", l.tamano);
        // The limits apply before the fraction is cut off: 10.7 becomes 10, but 72.5 and 3.9 are
        // refused, although cutting first would have made the former a valid 72.
        if (tamano < 4 || tamano > 72)
            throw ReportFormatError("a label's size is out of range");
        l.tamano = static_cast<int>(tamano);
        // Any value that is not a boolean leaves the default, without an error.
        if (const QJsonValue n = j.value(QStringLiteral("negrita")); n.isBool())
            l.negrita = n.toBool();
        r.etiquetas.append(l);
    }
    return r;
}

// Both failures end in a ReportFormatError that names the file. When the file cannot be opened,
// the system's own explanation travels as a separate argument and not in the main text.
ReportDefinition ReportDefinition::load(const QString& archivo) {
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportFormatError("cannot read " + archivo.toStdString(), std::nullopt,
                                f.errorString().toStdString());
    try {
        return fromJson(f.readAll());
    } catch (const ReportFormatError& e) {
        // fromJson knows only the bytes, so the file name is put in front here. For broken JSON
        // the caller reads the path, then "not a report:" and the parser's explanation.
        throw ReportFormatError(archivo.toStdString() + ": " + e.what());
    }
}

void ReportDefinition::save(const QString& archivo) const {
    QSaveFile f(archivo);
    // The three steps stop at the first that fails. Until commit succeeds the bytes are in a
    // temporary file, so a failed save leaves an earlier report of that name as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(toJson()) < 0 || !f.commit())
        throw ReportFormatError("cannot write " + archivo.toStdString(), std::nullopt,
                                f.errorString().toStdString());
}

}  // namespace sa::storeadmin
