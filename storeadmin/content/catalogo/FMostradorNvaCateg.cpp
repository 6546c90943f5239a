/*
 * Edits the name and settings of a category, or just the name of a cross-sell group, in one dialog
 * whose Modo picks the title, the help topic and the visible parts. CargaCategoria() fills the
 * controls from a CategoryDetail, accept() checks the name and settles the picture, and Datos()
 * gathers the controls into a new CategoryDetail for the caller. Nothing here writes the category
 * itself to the store. The listing-mode checkbox drives the combo, and the combo drives its
 * explanatory label, through two handlers that the loading code also calls directly.
 */
#include "catalogo/FMostradorNvaCateg.h"

#include "imagenes/PictureFiles.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "ui/Help.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace sa::storeadmin {

namespace {

// The position in this list is the value kept in CategoryDetail::modo, and kDescripciones runs in
// the same order, so reordering one list changes the meaning of stored modes or pairs them with
// the wrong text.
const char* const kModos[] = {"Mostrar y vender", "Sólo mostrar (con precio)",
                              "Sólo mostrar (sin precio)"};
const char* const kDescripciones[] = {
    "El producto es listado con su precio correspondiente y se encuentra disponible para el "
    "carrito de compras.",
    "El producto es listado con su precio correspondiente sin encontrarse disponible para el "
    "carrito de compras.",
    "El producto es listado sin su precio y no se encuentra disponible para el carrito de "
    "compras."};

}  // namespace

TfrmMostradorNuevaCategoria::TfrmMostradorNuevaCategoria(Modo modo, const QString& carpetaTienda,
                                                         QWidget* parent)
    : QDialog(parent), m_modo(modo), m_carpeta(carpetaTienda) {
    setObjectName(QStringLiteral("frmMostradorNuevaCategoria"));
    // Indexed by the numeric value of modo, like the topics in ayuda(); a new Modo needs an entry
    // in both arrays at the same position.
    static const char* const kTitulos[] = {"Nueva categoría", "Detalle de categoría",
                                           "Nueva agrupación", "Modificar agrupación"};
    setWindowTitle(QString::fromUtf8(kTitulos[modo]));

    auto* capa = new QVBoxLayout(this);
    auto* lblNombre = new QLabel(QStringLiteral("&Descripción"), this);
    m_edtNombre = new QLineEdit(QStringLiteral("Categoría"), this);
    m_edtNombre->setObjectName(QStringLiteral("edtNombreCategoria"));
    // The limit also applies to setText(), so a longer name passed to CargaCategoria() is cut to
    // 60 characters.
    m_edtNombre->setMaxLength(60);
    lblNombre->setBuddy(m_edtNombre);
    capa->addWidget(lblNombre);
    capa->addWidget(m_edtNombre);

    auto* paginas = new QTabWidget(this);
    m_paginas = paginas;
    auto* generales = new QWidget(paginas);
    auto* capaGen = new QVBoxLayout(generales);
    auto* grupoModo = new QGroupBox(QStringLiteral("Modo de listado"), generales);
    auto* capaModo = new QVBoxLayout(grupoModo);
    m_chkAplica = new QCheckBox(
        QStringLiteral("A&plicar a todos los productos pertenecientes a esta categoría"),
        grupoModo);
    m_chkAplica->setObjectName(QStringLiteral("chkAplicaModoListado"));
    m_lblModo = new QLabel(QStringLiteral("M&odo de listado"), grupoModo);
    m_cmbModo = new QComboBox(grupoModo);
    m_cmbModo->setObjectName(QStringLiteral("cmbModoListado"));
    for (const char* m : kModos)
        m_cmbModo->addItem(QString::fromUtf8(m));
    // No mode is selected while the checkbox is off. Filling the combo had selected its first
    // entry, and cmbModoListadoChange() is not connected yet, so the label stays empty too.
    m_cmbModo->setCurrentIndex(-1);
    m_lblModo->setBuddy(m_cmbModo);
    m_lblDescripcionModo = new QLabel(grupoModo);
    m_lblDescripcionModo->setWordWrap(true);
    m_lblDescripcionModo->setFixedWidth(200);
    auto* filaModo = new QHBoxLayout;
    filaModo->addWidget(m_lblModo);
    filaModo->addWidget(m_cmbModo);
    filaModo->addWidget(m_lblDescripcionModo, 1);
    capaModo->addWidget(m_chkAplica);
    capaModo->addLayout(filaModo);
    for (QWidget* w :
         {static_cast<QWidget*>(m_chkAplica), static_cast<QWidget*>(m_lblModo),
          static_cast<QWidget*>(m_cmbModo), static_cast<QWidget*>(m_lblDescripcionModo)})
        w->setEnabled(false);
    // A disabled group box also disables its children, so outside DetalleCategoria the mode
    // controls stay unavailable whatever their own enabled flags say.
    grupoModo->setEnabled(modo == DetalleCategoria);
    auto* grupoMemo = new QGroupBox(QStringLiteral("Descripción detallada"), generales);
    auto* capaMemo = new QVBoxLayout(grupoMemo);
    m_memo = new QPlainTextEdit(grupoMemo);
    capaMemo->addWidget(m_memo);
    m_chkMostrar =
        new QCheckBox(QStringLiteral("&Mostrar esta categoría en la tienda virtual"), generales);
    m_chkMostrar->setObjectName(QStringLiteral("chkMostrarCategoria"));
    m_chkMostrar->setChecked(true);
    capaGen->addWidget(grupoModo);
    capaGen->addWidget(grupoMemo, 1);
    capaGen->addWidget(m_chkMostrar);
    paginas->addTab(generales, QStringLiteral("Generales"));

    auto* imagen = new QWidget(paginas);
    auto* capaImg = new QVBoxLayout(imagen);
    m_fmeImagen = new TfmeImagen(imagen);
    m_fmeImagen->SetCarpetas(QDir(carpetaTienda).filePath(QString::fromLatin1(kCarpetaImagenes)),
                             carpetaTienda);
    m_fmeImagen->ConfiguraImagen(TfmeImagen::kLimiteCatalogo, false);
    m_fmeImagen->SetContextoAyuda(ayuda());
    m_chkOmitir = new QCheckBox(
        QStringLiteral("&No desplegar la imagen de esta categoría en la tienda virtual"), imagen);
    m_chkOmitir->setObjectName(QStringLiteral("chkOmitirImagen"));
    capaImg->addWidget(m_fmeImagen, 1);
    capaImg->addWidget(m_chkOmitir);
    paginas->addTab(imagen, QStringLiteral("Imagen"));
    capa->addWidget(paginas, 1);
    // A cross-sell group has only a name.
    paginas->setVisible(modo == NuevaCategoria || modo == DetalleCategoria);

    // A group's name only: the spare height goes below the name, not between the
    // caption and its box.
    if (modo == NuevaAgrupacion || modo == ModificaAgrupacion)
        capa->addStretch(1);
    auto* botones = new QHBoxLayout;
    auto* aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    aceptar->setDefault(true);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    auto* btnAyuda = new QPushButton(QStringLiteral("A&yuda"), this);
    botones->addStretch();
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    botones->addWidget(btnAyuda);
    capa->addLayout(botones);

    // accept() is virtual, so this runs the override below with its checks, not the plain QDialog
    // version.
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAyuda, &QPushButton::clicked, this, [this] { ui::showWindowHelp(ayuda()); });
    connect(m_chkAplica, &QCheckBox::toggled, this, [this] { chkAplicaModoListadoClick(); });
    connect(m_cmbModo, &QComboBox::currentIndexChanged, this, [this] { cmbModoListadoChange(); });

    // A new category starts with the shared default picture. This version's stores
    // may lack its file; the dialog then starts without a picture instead of telling
    // so on every new category.
    if (modo == NuevaCategoria)
        m_fmeImagen->MuestraImagen(QStringLiteral("Imagenes/VINETA2.JPG"), false);
    if (modo == NuevaCategoria || modo == DetalleCategoria)
        resize(640, 480);
    else
        resize(360, minimumSizeHint().height());
}

int TfrmMostradorNuevaCategoria::ayuda() const {
    static const int kAyuda[] = {6, 36, 4, 47};
    return kAyuda[m_modo];
}

void TfrmMostradorNuevaCategoria::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_F1) {
        const QWidget* foco = focusWidget();
        // The focused widget is matched by its object name; renaming btnReducir would silently
        // bring back the general topic.
        ui::showWindowHelp(ayuda(), foco && foco->objectName() == QStringLiteral("btnReducir")
                                        ? QStringLiteral("Reducir")
                                        : QString());
        return;
    }
    QDialog::keyPressEvent(evento);
}

void TfrmMostradorNuevaCategoria::accept() {
    // A category or group without a name would reach the web store as a blank entry.
    if (m_edtNombre->text().trimmed().isEmpty()) {
        ui::showWarning(QString::fromUtf8(m_modo == NuevaCategoria || m_modo == DetalleCategoria
                                              ? kSinNombreCategoria
                                              : kSinNombreAgrupacion));
        m_edtNombre->setFocus();
        return;
    }
    if (m_modo == NuevaCategoria || m_modo == DetalleCategoria) {
        try {
            // The fields are kept because Datos() prefers them once they are set. If this throws,
            // the message is shown and the dialog stays open with the user's entries intact.
            m_campos = m_fmeImagen->AsignaCampos();
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e, QString::fromUtf8(kFormatoImagenNoValido)));
            return;
        }
    }
    QDialog::accept();
}

QString TfrmMostradorNuevaCategoria::ImagenAlMostrar() const {
    // Empty once the picture frame reports a written file; otherwise the picture name that
    // CargaCategoria() received, which only DetalleCategoria records.
    return m_fmeImagen->ArchivoEscrito() ? QString() : m_imagenAlMostrar;
}

// Meant to run before the dialog is shown. The picture and the checkbox's availability are taken
// over only in DetalleCategoria; the remaining fields are set in any mode.
void TfrmMostradorNuevaCategoria::CargaCategoria(int clave, const CategoryDetail& datos,
                                                 bool conProductos) {
    m_clave = clave;
    m_edtNombre->setText(datos.nombre);
    m_memo->setPlainText(datos.descripcion);
    m_chkMostrar->setChecked(datos.mostrar);
    m_chkOmitir->setChecked(datos.omitirImagen);
    if (m_modo == DetalleCategoria) {
        m_imagenAlMostrar = datos.imagen;
        m_fmeImagen->MuestraImagen(datos.imagen);
        // Without products there is nothing to apply a mode to, so the checkbox stays disabled.
        m_chkAplica->setEnabled(conProductos);
    }
    m_chkAplica->setChecked(datos.aplica);
    // toggled is not emitted when the checkbox already had this value, so the handler is called
    // directly to bring the dependent controls into line.
    chkAplicaModoListadoClick();
    // Must follow the handler, which resets the combo to entry 0. With aplica set and modo 2 the
    // combo goes to 0 and then to 2; with modo 5 it stays at 0, and with aplica off it stays at
    // -1.
    if (datos.aplica && datos.modo >= 0 && datos.modo < 3)
        m_cmbModo->setCurrentIndex(datos.modo);
}

void TfrmMostradorNuevaCategoria::chkAplicaModoListadoClick() {
    const bool si = m_chkAplica->isChecked();
    m_lblModo->setEnabled(si);
    m_cmbModo->setEnabled(si);
    m_lblDescripcionModo->setEnabled(si);
    // Ticking starts at the first mode, so a ticked checkbox comes with a selected mode; unticking
    // clears the selection and, through the next call, the description.
    m_cmbModo->setCurrentIndex(si ? 0 : -1);
    cmbModoListadoChange();
}

void TfrmMostradorNuevaCategoria::cmbModoListadoChange() {
    const int i = m_cmbModo->currentIndex();
    // The range test covers the -1 of an empty selection, which would otherwise index before the
    // array.
    m_lblDescripcionModo->setText(i >= 0 && i < 3 ? QString::fromUtf8(kDescripciones[i])
                                                  : QString());
}

CategoryDetail TfrmMostradorNuevaCategoria::Datos() const {
    CategoryDetail d;
    d.nombre = m_edtNombre->text();
    d.mostrar = m_chkMostrar->isChecked();
    // Longer descriptions are cut here without notice: of 300 characters the first 255 are
    // returned.
    d.descripcion = m_memo->toPlainText().left(255);
    d.aplica = m_chkAplica->isChecked();
    // -1 stands for no mode to apply, matching the combo's empty selection.
    d.modo = d.aplica ? m_cmbModo->currentIndex() : -1;
    d.omitirImagen = m_chkOmitir->isChecked();
    if (m_modo == NuevaCategoria || m_modo == DetalleCategoria) {
        // After a successful accept() these are the fields settled there; before that, the frame's
        // current ones. For groups the picture fields keep the defaults of CategoryDetail.
        const ImageFields f = m_campos ? *m_campos : m_fmeImagen->Campos();
        d.imagen = f.imagen;
        d.altoImagen = f.alto;
        d.anchoImagen = f.ancho;
    }
    return d;
}

}  // namespace sa::storeadmin
