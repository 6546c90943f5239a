/*
 * Builds a two-tab dialog whose file table is filled late. The constructor creates the rows with
 * name and description only, and sizes the columns from sample texts because the real ones are not
 * known yet. Selecting the files tab calls muestraArchivos, which takes versions and dates from a
 * list shared by every dialog of the process and reads the disk only when that list is missing.
 * Rows and data are matched by position, both following the order of acercade::kArchivos.
 */
#include "empresaerp/FAcercaDe.h"

#include "pe/PeError.h"
#include "pe/VersionReader.h"
#include "utils/Recursos.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>
#include <utility>
#include <vector>

namespace sa::storeadmin {

namespace {

// With `existe` false the two texts stay empty, and the table shows the not-found text instead.
struct DatosArchivo {
    QString version;
    QString fecha;
    bool existe = false;
};

// Read once per run.
std::optional<std::vector<DatosArchivo>>& datosLeidos() {
    // The optional tells "not read yet" from a list already read; resetting it forces the next
    // read.
    static std::optional<std::vector<DatosArchivo>> datos;
    return datos;
}
// Counts the reads of the whole list, not the files. OlvidaArchivos leaves it alone, so read,
// forget and read again gives 2.
int& lecturas() {
    static int n = 0;
    return n;
}

// The "FileVersion" of the file's version block, nothing when it has none.
std::optional<QString> versionArchivo(const QString& ruta) {
    try {
        const auto info = sa::pe::readFileVersion(ruta.toStdString());
        if (!info)
            return std::nullopt;
        // A version block may hold several string tables, one per language; the first that has the
        // entry wins, and those without it are passed over.
        for (const auto& tabla : info->stringTables)
            if (auto v = info->string(tabla.block, "FileVersion"))
                return QString::fromStdString(*v);
    } catch (const std::exception&) {
        // Not an image with a version block: the same as having none.
    }
    return std::nullopt;
}

// Adds one entry for every name in kArchivos, missing files included, since leaving one out would
// shift the following data onto the wrong rows.
std::vector<DatosArchivo> leeArchivos(const QString& carpetaPrograma) {
    ++lecturas();
    std::vector<DatosArchivo> datos;
    const QDir carpeta(carpetaPrograma);
    for (const auto& a : acercade::kArchivos) {
        const QFileInfo info(carpeta.filePath(QString::fromLatin1(a.archivo)));
        DatosArchivo d;
        d.existe = info.isFile();
        if (d.existe) {
            // A file that exists without a readable version still gets its date, with
            // kNoDisponible in the version column.
            d.version = versionArchivo(info.absoluteFilePath())
                            .value_or(QString::fromUtf8(acercade::kNoDisponible));
            d.fecha = TfrmAcercaDe::FechaArchivo(info.lastModified());
        }
        datos.push_back(d);
    }
    return datos;
}

}  // namespace

int TfrmAcercaDe::Lecturas() {
    return lecturas();
}

void TfrmAcercaDe::OlvidaArchivos() {
    datosLeidos().reset();
}

QString TfrmAcercaDe::FechaArchivo(const QDateTime& fecha) {
    // Fixed month names keep the text the same whatever the system's locale is.
    static const char* const kMeses[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                         "jul", "ago", "sep", "oct", "nov", "dic"};
    const QDate d = fecha.date();
    const QTime t = fecha.time();
    // Hours 0 and 12 both leave remainder 0 and are written as 12: 00:05 gives "12:05 am", 12:05
    // gives "12:05 pm", and 22:58 gives "10:58 pm".
    const int hora12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1/%2/%3 %4:%5:%6 %7")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(QString::fromLatin1(kMeses[d.month() - 1]))
        .arg(d.year())
        .arg(hora12, 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

TfrmAcercaDe::TfrmAcercaDe(QString carpetaPrograma, QWidget* parent)
    : QDialog(parent), m_carpetaPrograma(std::move(carpetaPrograma)) {
    setObjectName(QStringLiteral("frmAcercaDe"));
    setWindowTitle(QString::fromUtf8(acercade::kTitulo));
    auto* capa = new QVBoxLayout(this);
    m_pestanas = new QTabWidget(this);
    capa->addWidget(m_pestanas);

    auto* informacion = new QWidget;
    auto* capaInfo = new QVBoxLayout(informacion);
    auto* imagen = new QLabel;
    imagen->setObjectName(QStringLiteral("imgAcercaDe"));
    // Recursos may answer null; the label is added to the layout in either case and simply stays
    // empty.
    if (const TRecursosDLL* recursos = Recursos()) {
        try {
            recursos->AsignaJPEG(QStringLiteral("JPG_ACERCADE"), *imagen);
        } catch (const RecursosError&) {
            // The box works without its picture.
        }
    }
    capaInfo->addWidget(imagen);
    auto* producto = new QLabel(QStringLiteral("<b>Mercalo Comercio Electrónico 2.0</b>"));
    m_version = new QLabel;
    m_version->setObjectName(QStringLiteral("lblVersion"));
    // The running program's own version block, read as the files' are.
    if (const std::optional<QString> version =
            versionArchivo(QCoreApplication::applicationFilePath()))
        m_version->setText(QStringLiteral("Versión: ") + *version);
    auto* avisos = new QLabel(QStringLiteral(
        "Administración de la tienda virtual.\n"
        "Este programa está protegido por las leyes de derechos de autor. Su reproducción "
        "o distribución sin autorización queda prohibida."));
    avisos->setWordWrap(true);
    capaInfo->addWidget(producto);
    capaInfo->addWidget(m_version);
    capaInfo->addWidget(avisos);
    capaInfo->addStretch();
    m_pestanas->addTab(informacion, QStringLiteral("Información"));

    m_archivos = new QTreeWidget;
    m_archivos->setObjectName(QStringLiteral("lvArchivos"));
    m_archivos->setRootIsDecorated(false);
    m_archivos->setHeaderLabels({QStringLiteral("Archivo"), QStringLiteral("Descripción"),
                                 QStringLiteral("Version"), QStringLiteral("Fecha")});
    for (const auto& a : acercade::kArchivos)
        new QTreeWidgetItem(m_archivos,
                            {QString::fromLatin1(a.archivo), QString::fromUtf8(a.descripcion)});
    // Every text whole: the file names and descriptions now, the longest of the
    // version and date texts the tab will show.
    m_archivos->resizeColumnToContents(0);
    m_archivos->resizeColumnToContents(1);
    const QFontMetrics letra = m_archivos->fontMetrics();
    m_archivos->setColumnWidth(
        2, letra.horizontalAdvance(QString::fromUtf8(acercade::kNoEncontrado)) + 16);
    // The sample gives "28/dic/2024 10:58:58 pm", 23 characters, the length of any date with a
    // four-digit year, since day, hour, minute and second are padded to two digits.
    m_archivos->setColumnWidth(
        3,
        letra.horizontalAdvance(FechaArchivo(QDateTime(QDate(2024, 12, 28), QTime(22, 58, 58)))) +
            16);
    // The minimum is the four column widths plus 40: columns of 100, 200, 220 and 160 pixels give
    // 720.
    int ancho = 40;
    for (int c = 0; c < 4; ++c)
        ancho += m_archivos->columnWidth(c);
    m_archivos->setMinimumWidth(ancho);
    m_pestanas->addTab(m_archivos, QStringLiteral("Archivos del sistema"));
    // Connected once both tabs exist. The information tab is the one first shown, so opening the
    // dialog reads no listed file. Comparing the widget, not the index, keeps this right if the
    // tabs change order.
    connect(m_pestanas, &QTabWidget::currentChanged, this, [this](int i) {
        if (m_pestanas->widget(i) == m_archivos)
            muestraArchivos();
    });

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    capa->addWidget(botones);
}

// Two guards work here: m_llenado stops this dialog from filling its rows twice, and datosLeidos
// spares later dialogs the disk. The folder therefore matters only to the dialog that does the
// reading.
void TfrmAcercaDe::muestraArchivos() {
    if (m_llenado)
        return;
    m_llenado = true;
    if (!datosLeidos())
        datosLeidos() = leeArchivos(m_carpetaPrograma);
    const auto& datos = *datosLeidos();
    for (int i = 0; i < m_archivos->topLevelItemCount() && i < int(datos.size()); ++i) {
        QTreeWidgetItem* fila = m_archivos->topLevelItem(i);
        if (datos[i].existe) {
            fila->setText(2, datos[i].version);
            fila->setText(3, datos[i].fecha);
        } else {
            // The date column is left blank for a missing file.
            fila->setText(2, QString::fromUtf8(acercade::kNoEncontrado));
        }
    }
}

}  // namespace sa::storeadmin
