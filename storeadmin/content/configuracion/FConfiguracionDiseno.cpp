/*
 * Builds the four design pages and fills three of them on demand. The page builders create the
 * controls and connect their signals; the fill methods then load templates, logo and file list
 * from disk and the store's row, each behind its own flag so that it loads once. They use controls
 * that the builders create, so the pages must exist first. A change of row in the template list
 * runs eligePlantilla, which only records the choice in members and carries the template's logo
 * size over to the logo page through m_estilo. Template files are opened through m_servicios.
 */
#include "configuracion/FConfiguracion.h"

#include "configuracion/ControlesConfiguracion.h"
#include "configuracion/EditorHtml.h"
#include "empresaerp/UrlLabel.h"
#include "imagenes/FmeMostradorImagen.h"
#include "imagenes/PictureFiles.h"
#include "messages/MessageService.h"
#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"
#include "textos/FmeQuienesSomos.h"
#include "textos/TextosInformativos.h"
#include "winqt/QtIniFile.h"
#include "winqt/QtPaths.h"

#include <QCheckBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

// TfrmConfiguracion, tab "Diseño": its pages (the informative texts, the logo, the
// templates and their files), their filling on first selection, and opening a
// template file with the plain text editor or the desktop's HTML editor.

namespace sa::storeadmin {

using controles::direccionServicio;
using controles::nota;

namespace {

constexpr qint64 kLimiteLogotipo = 10240;

// A template's preview; a missing picture is said, and the page goes on.
void muestraVista(QLabel* caja, const QPixmap& vista) {
    // Set even when the picture is null: a null pixmap empties the label, so the preview of the
    // template shown before does not stay beside the new selection.
    caja->setPixmap(vista);
    if (vista.isNull())
        ui::showError(QString::fromUtf8(kNoExisteArchivoImagen));
}

}  // namespace

// ---------------------------------------------------------------------------
// Pages of tab Diseño.

QWidget* TfrmConfiguracion::paginaInformacion() {
    // The page is created without a parent, so the caller has to place it in a parent widget; the
    // frame inside belongs to the page. The text folders are handed over here, at building, so
    // this page needs no fill method.
    auto* p = new QWidget;
    auto* capa = new QVBoxLayout(p);
    capa->setContentsMargins(0, 0, 0, 0);
    m_textos = new TfmeQuienesSomos(p);
    m_textos->PonCarpetas(m_dirTienda, CarpetaTextosTienda(m_dirTienda));
    capa->addWidget(m_textos);
    return p;
}

QWidget* TfrmConfiguracion::paginaLogotipo() {
    auto* p = new QWidget;
    auto* capa = new QVBoxLayout(p);
    m_imagen = new TfmeImagen(p);
    m_imagen->setObjectName(QStringLiteral("fmeImagen"));
    capa->addWidget(m_imagen, 1);
    auto* fila = new QHBoxLayout;
    // The bare text, with nothing after the colon and space, doubles as a mark that no size has
    // been shown yet. llenaLogotipo compares against exactly this string, so a change of wording
    // must be made in both places and in eligePlantilla.
    m_logoAncho = new QLabel(QStringLiteral("Ancho: "), p);
    m_logoAlto = new QLabel(QStringLiteral("Alto: "), p);
    fila->addWidget(m_logoAncho);
    fila->addSpacing(24);
    fila->addWidget(m_logoAlto);
    fila->addStretch();
    capa->addLayout(fila);
    return p;
}

QWidget* TfrmConfiguracion::paginaPlantillas() {
    auto* p = new QWidget;
    auto* capa = new QVBoxLayout(p);
    auto* etiqueta = new QLabel(QStringLiteral("&Elija la plantilla con la cual se presentará la "
                                               "tienda virtual en tradevo"),
                                p);
    etiqueta->setWordWrap(true);
    capa->addWidget(etiqueta);
    auto* fila = new QHBoxLayout;
    m_listaPlantillas = new QListWidget(p);
    m_listaPlantillas->setObjectName(QStringLiteral("lbPlantillas"));
    m_listaPlantillas->setMaximumWidth(200);
    // A template's description is a sentence: it wraps in the narrow list rather than
    // hiding behind a horizontal scroll bar.
    m_listaPlantillas->setWordWrap(true);
    m_listaPlantillas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The buddy gives the label's Alt+E mnemonic its target, the list.
    etiqueta->setBuddy(m_listaPlantillas);
    fila->addWidget(m_listaPlantillas);
    m_vistaPlantilla = new QLabel(p);
    m_vistaPlantilla->setObjectName(QStringLiteral("imgPlantilla"));
    // Keeps room for the preview while the label has no picture, which would otherwise let it
    // shrink.
    m_vistaPlantilla->setMinimumSize(240, 180);
    m_vistaPlantilla->setAlignment(Qt::AlignCenter);
    m_vistaPlantilla->setFrameShape(QFrame::StyledPanel);
    fila->addWidget(m_vistaPlantilla, 1);
    capa->addLayout(fila, 1);
    capa->addWidget(
        nota(QStringLiteral("En la siguiente liga, usted puede cambiar el estilo de las "
                            "plantillas de su tienda en el Web. "),
             p));
    capa->addWidget(new TUrlLabel(
        direccionServicio(m_dtm.CarpetaPrograma(), QStringLiteral("/pls/sec/acceso.home_afil")),
        p));
    capa->addWidget(
        nota(QStringLiteral("Después de modificar los archivos HTML no olvide enviar las "
                            "plantillas a la Web en la próxima transmisión."),
             p));
    // Fires for the mouse, the keyboard and setCurrentRow alike, so code that moves the row
    // without meaning a choice has to block the list's signals, as llenaPlantillas does.
    connect(m_listaPlantillas, &QListWidget::currentRowChanged, this,
            [this](int fila) { eligePlantilla(fila); });
    return p;
}

QWidget* TfrmConfiguracion::paginaEditarPlantillas() {
    auto* p = new QWidget;
    auto* capa = new QVBoxLayout(p);
    auto* etiqueta = new QLabel(QStringLiteral("Escoja el archivo que desea editar:"), p);
    capa->addWidget(etiqueta);
    m_archivos = new QListWidget(p);
    m_archivos->setObjectName(QStringLiteral("lvArchivos"));
    // Several files can be selected, but both open actions act only when exactly one is.
    m_archivos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_archivos->setContextMenuPolicy(Qt::CustomContextMenu);
    etiqueta->setBuddy(m_archivos);
    capa->addWidget(m_archivos, 1);
    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("Ubicación de las plantillas:"), p));
    m_carpetaPlantillas = new QLabel(p);
    m_carpetaPlantillas->setObjectName(QStringLiteral("lblCarpetaPlantillas"));
    fila->addWidget(m_carpetaPlantillas, 1);
    capa->addLayout(fila);
    m_envioPlantillas =
        new QCheckBox(QStringLiteral("&Enviar plantillas en la próxima transmisión"), p);
    m_envioPlantillas->setObjectName(QStringLiteral("chkEnvioPlantillas"));
    // Read while building and not in llenaEditarPlantillas, so the box carries the stored value
    // even if this page is never visited.
    m_envioPlantillas->setChecked(
        m_dtm.tblTienda().field(QStringLiteral("ENVIO_PLANTILLAS")).asBoolean());
    capa->addWidget(m_envioPlantillas);
    connect(m_archivos, &QListWidget::itemDoubleClicked, this, [this] { AbreConBlocDeNotas(); });
    connect(m_archivos, &QWidget::customContextMenuRequested, this, [this](const QPoint& donde) {
        QMenu menu(this);
        QAction* bloc = menu.addAction(QStringLiteral("Abrir con &bloc de notas"));
        QAction* html =
            menu.addAction(QStringLiteral("Abrir con el &editor de html predeterminado"));
        // The default entry matches what a double click does.
        menu.setDefaultAction(bloc);
        // The position arrives in the viewport's coordinates, hence the mapping through the
        // viewport and not the list. exec returns null when the menu is dismissed, and then
        // neither branch runs.
        QAction* elegida = menu.exec(m_archivos->viewport()->mapToGlobal(donde));
        if (elegida == bloc)
            AbreConBlocDeNotas();
        else if (elegida == html)
            AbreConEditorHtml();
    });
    return p;
}

// ---------------------------------------------------------------------------
// Filling.

void TfrmConfiguracion::llenaLogotipo() {
    // The flag is set at the very end, so a fill that throws part way is tried again on the next
    // call.
    if (m_logoLleno)
        return;
    m_imagen->SetCarpetas(QDir(m_dirTienda).filePath(QStringLiteral("Imagenes")), m_dirTienda);
    // A number after the label, such as "Ancho: 200", means eligePlantilla ran first and m_estilo
    // is already read; reading the store's own folder then would replace the chosen template's
    // size with the old one.
    if (m_logoAncho->text() == QLatin1String("Ancho: ")) {
        const QString carpeta =
            m_plantillaElegida >= 0
                ? QDir(m_dtm.CarpetaPrograma())
                      .filePath(QStringLiteral("Plantillas/") +
                                m_plantillas[m_plantillaElegida].carpeta)
                : sa::win::resolvedNoCase(m_dirTienda + QStringLiteral("/plantillas"));
        m_estilo = LeeEstiloPlantilla(carpeta);
        m_logoAncho->setText(QStringLiteral("Ancho: ") + QString::number(m_estilo.ancho));
        m_logoAlto->setText(QStringLiteral("Alto: ") + QString::number(m_estilo.alto));
    }
    // Height goes before width here, the reverse of the labels above. Both are numbers, so
    // swapping them would still compile.
    m_imagen->SetRecomendado(m_estilo.alto, m_estilo.ancho, m_estilo.proporcion);
    m_imagen->ConfiguraImagen(kLimiteLogotipo, true);
    QString logotipo = m_dtm.tblTienda().field(QStringLiteral("LOGOTIPO")).asString().trimmed();
    if (logotipo.isEmpty())
        logotipo = QStringLiteral("LOGOTIPO.JPG");
    // Only the file name is kept from the stored value: in "Imagenes/foto.jpg" the last slash is
    // at 8, so mid(9) gives "foto.jpg". Without a slash lastIndexOf returns -1, mid(0) keeps the
    // whole name, and the prefix is added in both cases.
    m_imagen->MuestraImagen(QStringLiteral("Imagenes/") +
                            logotipo.mid(logotipo.lastIndexOf(u'/') + 1));
    m_logoLleno = true;
}

void TfrmConfiguracion::llenaPlantillas() {
    if (m_plantillasLleno)
        return;
    m_plantillas = LeePlantillas(m_dtm.CarpetaPrograma());
    sa::win::QtIniFile estilo(
        sa::win::resolvedNoCase(m_dirTienda + QStringLiteral("/plantillas/estilo.ini")));
    // The key identifies the store's current template by folder name, which eligePlantilla
    // compares against; the description read next serves to find its row in the list.
    m_plantillaActual = estilo.readString(QStringLiteral("Estilo"), QStringLiteral("Clave"));
    m_descripcionActual =
        estilo.readString(QStringLiteral("Estilo"), QStringLiteral("Descripcion"));
    // Held until the method returns. Without it, setCurrentRow below would run eligePlantilla, as
    // if the user had picked a template.
    QSignalBlocker bloqueo(m_listaPlantillas);
    m_listaPlantillas->clear();
    int actual = -1;
    for (std::size_t i = 0; i < m_plantillas.size(); ++i) {
        const Plantilla& pl = m_plantillas[i];
        m_listaPlantillas->addItem(pl.descripcion.isEmpty() ? pl.carpeta : pl.descripcion);
        // The first template with the same description wins, since actual stops being negative. An
        // empty stored description matches nothing, because templates without one are listed by
        // folder name.
        if (actual < 0 && !m_descripcionActual.isEmpty() && pl.descripcion == m_descripcionActual)
            actual = static_cast<int>(i);
    }
    // With no match this is row -1, which leaves the list without a current item.
    m_listaPlantillas->setCurrentRow(actual);
    // The first preview comes from the store's own copy of the template, so it does not depend on
    // a matching row having been found.
    const QPixmap vista(
        sa::win::resolvedNoCase(m_dirTienda + QStringLiteral("/PLANTILLAS/preliminar.gif")));
    muestraVista(m_vistaPlantilla, vista);
    m_plantillasLleno = true;
}

void TfrmConfiguracion::eligePlantilla(int indice) {
    // Row -1 arrives when the list is left without a current item; the previous choice then stays
    // as it was.
    if (indice < 0 || indice >= static_cast<int>(m_plantillas.size()))
        return;
    const Plantilla& pl = m_plantillas[indice];
    const QString carpeta =
        QDir(m_dtm.CarpetaPrograma()).filePath(QStringLiteral("Plantillas/") + pl.carpeta);
    const QPixmap vista(sa::win::resolvedNoCase(carpeta + QStringLiteral("/preliminar.gif")));
    muestraVista(m_vistaPlantilla, vista);
    m_estilo = LeeEstiloPlantilla(carpeta);
    // Folder names are compared without regard to case, so a stored key "AZUL" and a folder "Azul"
    // count as the same template and no change is recorded.
    if (pl.carpeta.compare(m_plantillaActual, Qt::CaseInsensitive) != 0) {
        m_plantillaCambiada = true;
        // An index into m_plantillas, valid as long as that vector is not reloaded; the once-only
        // fill ensures this.
        m_plantillaElegida = indice;
        m_logoAncho->setText(QStringLiteral("Ancho: ") + QString::number(m_estilo.ancho));
        m_logoAlto->setText(QStringLiteral("Alto: ") + QString::number(m_estilo.alto));
        m_imagen->SetRecomendado(m_estilo.alto, m_estilo.ancho, m_estilo.proporcion);
    } else {
        // Returning to the store's current template withdraws the earlier choice, with -1 standing
        // for none.
        m_plantillaCambiada = false;
        m_plantillaElegida = -1;
    }
}

void TfrmConfiguracion::llenaEditarPlantillas() {
    if (m_editarLleno)
        return;
    const QString carpeta = sa::win::resolvedNoCase(m_dirTienda + QStringLiteral("/plantillas"));
    m_carpetaPlantillas->setText(carpeta);
    m_carpetaPlantillas->setToolTip(carpeta);
    m_archivos->clear();
    QFileIconProvider iconos;
    // One icon per extension, taken from the first file that has it: thirty .htm files cost a
    // single lookup.
    QMap<QString, QIcon> porTipo;
    const QFileInfoList archivos = QDir(carpeta).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& f : archivos) {
        // Upper case makes the filter ignore case: "Inicio.Htm" gives "HTM" and is listed, while
        // "estilo.ini" gives "INI" and is skipped.
        const QString ext = f.suffix().toUpper();
        if (ext != QLatin1String("HTM") && ext != QLatin1String("HTML") &&
            ext != QLatin1String("TXT"))
            continue;
        if (!porTipo.contains(ext))
            porTipo.insert(ext, iconos.icon(f));
        // Constructing the item with the list as parent appends it and gives the list ownership.
        // The text is just the file name, so the full path travels in UserRole for
        // archivosElegidos.
        auto* item = new QListWidgetItem(porTipo.value(ext), f.fileName(), m_archivos);
        item->setData(Qt::UserRole, f.absoluteFilePath());
    }
    m_editarLleno = true;
}

// ---------------------------------------------------------------------------
// The template files.

QStringList TfrmConfiguracion::archivosElegidos() const {
    QStringList archivos;
    for (const QListWidgetItem* item : m_archivos->selectedItems())
        archivos << item->data(Qt::UserRole).toString();
    return archivos;
}

void TfrmConfiguracion::AbreConBlocDeNotas() {
    const QStringList archivos = archivosElegidos();
    // None or several selected files do nothing, without a message.
    if (archivos.size() == 1)
        m_servicios.blocDeNotas(archivos.first());
}

void TfrmConfiguracion::AbreConEditorHtml() {
    const QStringList archivos = archivosElegidos();
    if (archivos.size() != 1)
        return;
    // The qualification is required: inside the class the plain name finds this member, which
    // takes no arguments, instead of the free function. The services are passed along so that the
    // function opens nothing except through them.
    sa::storeadmin::AbreConEditorHtml(archivos.first(), m_servicios.arrancaPrograma,
                                      m_servicios.blocDeNotas, m_servicios.abreDocumento);
}

}  // namespace sa::storeadmin
