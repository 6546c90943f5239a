/*
 * Lets the user pick, view, reduce and store a row's picture, and yields the name and size the row
 * keeps. A picture enters through MuestraImagen (the stored name) or MuestraArchivo (a chosen
 * file); muestra() puts it in m_imagen, which the labels, the reduction and the saved fields read.
 * A reduction goes from ReduceImagen through the dialog to AplicaReduccion, and AsignaCampos
 * writes what is held to the images folder. MuestraImagen also records the baseline that
 * ImagenCambiada compares with, so it has to run when the host moves to another row. SetCarpetas
 * has to come before pictures are looked up or stored.
 */
#include "imagenes/FmeMostradorImagen.h"

#include "error/Error.h"
#include "imagenes/EscalaImagen.h"
#include "imagenes/FReduceImg.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "settings/TiendaIni.h"
#include "win/WinPaths.h"
#include "winqt/QtPaths.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

namespace sa::storeadmin {

namespace {

const QString kFiltroAbrir = QStringLiteral(
    "All (*.gif *.jpg *.jpeg *.bmp);;GIF Image (*.gif);;JPEG Image File (*.jpg);;"
    "JPEG Image File (*.jpeg);;Bitmaps (*.bmp)");
// Saving offers JPEG names alone because a reduced picture is written as JPEG; GIF pictures are
// turned away before they get that far.
const QString kFiltroGuardar = QStringLiteral("JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)");

// The hourglass while a picture is reduced and written.
class CursorEspera {
public:
    // Qt keeps override cursors on a stack, so each set needs one restore. Doing it in the
    // destructor covers early returns and exceptions; on an exception the cursor is back before
    // the handler shows its error box.
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time for a single set.
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;
};

// The part after the last "/" of the normalised box text. A name left without a base
// (every character dropped) would make a hidden or nameless file: it gets one.
QString nombreNormalizado(const QString& caja) {
    // Without a "/" lastIndexOf gives -1, so mid(0) keeps the whole text. A normalised ".jpg"
    // becomes "imagen.jpg" and an empty one "imagen".
    QString n = NormalizaNombre(caja);
    n = n.mid(n.lastIndexOf(u'/') + 1);
    if (n.isEmpty() || n.startsWith(u'.'))
        n.prepend(QStringLiteral("imagen"));
    return n;
}

// The form a row stores, "Imagenes/foto.jpg" for "foto.jpg". MuestraImagen cuts it back to the
// part after the last "/".
QString rutaImagenes(const QString& nombre) {
    return QStringLiteral("Imagenes/") + nombre;
}

}  // namespace

TfmeImagen::TfmeImagen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fmeImagen"));
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(new QLabel(
        QStringLiteral(
            "Seleccione la ruta en la que se encuentre el archivo de imagen que desee asociar:"),
        this));
    auto* fila = new QHBoxLayout;
    m_edtArchivo = new QLineEdit(this);
    m_edtArchivo->setObjectName(QStringLiteral("edtArchivo"));
    m_edtArchivo->setReadOnly(true);
    m_btnLocalizar = new QToolButton(this);
    m_btnLocalizar->setObjectName(QStringLiteral("SpeedButton1"));
    m_btnLocalizar->setText(QStringLiteral("..."));
    m_btnLocalizar->setToolTip(QStringLiteral("Localizar archivo"));
    fila->addWidget(m_edtArchivo, 1);
    fila->addWidget(m_btnLocalizar);
    capa->addLayout(fila);

    auto* cuerpo = new QHBoxLayout;
    auto* grupoImagen = new QGroupBox(QStringLiteral("Imagen"), this);
    auto* capaImagen = new QVBoxLayout(grupoImagen);
    m_caja = new QScrollArea(grupoImagen);
    m_caja->setObjectName(QStringLiteral("ScrollBox1"));
    m_caja->setWidgetResizable(true);
    // Created without a parent: setWidget below hands the label to the scroll area, which then
    // owns it.
    m_vista = new QLabel;
    m_vista->setObjectName(QStringLiteral("Image1"));
    m_vista->setAlignment(Qt::AlignCenter);
    m_caja->setWidget(m_vista);
    capaImagen->addWidget(m_caja);
    cuerpo->addWidget(grupoImagen, 1);

    auto* lado = new QVBoxLayout;
    auto* grupoValores = new QGroupBox(QStringLiteral(" Valores de la imagen seleccionada "), this);
    auto* capaValores = new QVBoxLayout(grupoValores);
    m_lblAncho = new QLabel(grupoValores);
    m_lblAncho->hide();
    m_lblAlto = new QLabel(QStringLiteral("Alto:"), grupoValores);
    m_lblBytes = new QLabel(QStringLiteral("Tamaño en bytes"), grupoValores);
    capaValores->addWidget(m_lblAncho);
    capaValores->addWidget(m_lblAlto);
    capaValores->addWidget(m_lblBytes);
    m_btnReducir = new QPushButton(QStringLiteral("&Reducir..."), grupoValores);
    m_btnReducir->setObjectName(QStringLiteral("btnReducir"));
    m_btnReducir->setToolTip(QStringLiteral(
        "Reduce una imagen (jpeg) en el porcentaje indicado o al alto y ancho deseado"));
    // Stays off until a picture that is not a GIF has been read.
    m_btnReducir->setEnabled(false);
    capaValores->addWidget(m_btnReducir);
    lado->addWidget(grupoValores);
    m_grupoPredeterminado = new QGroupBox(QStringLiteral(" Valor predeterminado "), this);
    auto* capaPredeterminado = new QVBoxLayout(m_grupoPredeterminado);
    m_lblAltoRecomendado = new QLabel(m_grupoPredeterminado);
    m_lblAnchoRecomendado = new QLabel(m_grupoPredeterminado);
    m_lblAnchoRecomendado->hide();
    capaPredeterminado->addWidget(m_lblAltoRecomendado);
    capaPredeterminado->addWidget(m_lblAnchoRecomendado);
    m_grupoPredeterminado->hide();
    lado->addWidget(m_grupoPredeterminado);
    lado->addStretch();
    cuerpo->addLayout(lado);
    capa->addLayout(cuerpo, 1);

    // The three dialogs are held as functions so that SetDialogos can replace them. Both file
    // dialogs return an empty string when cancelled, and their callers take that as "do nothing".
    m_abrir = [this](const QString& inicio) {
        return QFileDialog::getOpenFileName(this, QString(), inicio, kFiltroAbrir);
    };
    m_guardar = [this](const QString& inicio) {
        QFileDialog dialogo(this, QString(), inicio, kFiltroGuardar);
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setDefaultSuffix(QStringLiteral("jpg"));
        return dialogo.exec() == QDialog::Accepted && !dialogo.selectedFiles().isEmpty()
                   ? dialogo.selectedFiles().constFirst()
                   : QString();
    };
    m_reducir = [](TfrmReduceImg& dialogo) { return dialogo.exec() == QDialog::Accepted; };

    connect(m_btnLocalizar, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(m_btnReducir, &QPushButton::clicked, this, [this] { ReduceImagen(); });
}

TfmeImagen::~TfmeImagen() = default;

// An empty function leaves the dialog in place as it is, so a caller can replace just one of the
// three.
void TfmeImagen::SetDialogos(DialogoArchivo abrir, DialogoArchivo guardar,
                             DialogoReduccion reducir) {
    if (abrir)
        m_abrir = std::move(abrir);
    if (guardar)
        m_guardar = std::move(guardar);
    if (reducir)
        m_reducir = std::move(reducir);
}

// The limit is the file size in bytes from which MuestraArchivo warns. The flag shows the
// recommended size, lets the reduction dialog offer it, and turns on the proportion check in
// SpeedButton1Click.
void TfmeImagen::ConfiguraImagen(qint64 limiteBytes, bool conValorPredeterminado) {
    m_limite = limiteBytes;
    m_conPredeterminado = conValorPredeterminado;
    m_tamanoCaja = m_caja->viewport()->size();
    m_grupoPredeterminado->setVisible(conValorPredeterminado);
}

void TfmeImagen::SetCarpetas(const QString& carpetaImagenes, const QString& carpetaTienda) {
    m_carpetaImagenes = win::normalizedPath(carpetaImagenes);
    m_carpetaTienda = win::normalizedPath(carpetaTienda);
}

// The height comes first here, while TfrmReduceImg::UsaRecomendado takes the width first. The
// proportion is width over height; 0 or less turns off the check made after a file is chosen.
void TfmeImagen::SetRecomendado(int alto, int ancho, double proporcionPlantilla) {
    m_altoRecomendado = alto;
    m_anchoRecomendado = ancho;
    m_proporcion = proporcionPlantilla;
    m_lblAltoRecomendado->setText(QStringLiteral("Alto: ") + QString::number(alto));
    m_lblAnchoRecomendado->setText(QStringLiteral("Ancho: ") + QString::number(ancho));
}

QString TfmeImagen::carpetaTienda() const {
    if (!m_carpetaTienda.isEmpty())
        return m_carpetaTienda;
    // Falls back to the folder that holds the images folder: QFileInfo takes the last part of the
    // path as the file name, so "/datos/Tienda/Imagenes" gives "/datos/Tienda".
    return QFileInfo(m_carpetaImagenes).absolutePath();
}

QString TfmeImagen::Nombre() const {
    return m_edtArchivo->text();
}

// Replaces the held picture as well as the view, so later steps work on what is seen. A null
// picture empties both.
void TfmeImagen::muestra(const Picture& imagen) {
    m_imagen = imagen;
    if (imagen.isNull()) {
        m_vista->clear();
        return;
    }
    // The scroll area centres a picture that fits and scrolls one that does not.
    m_vista->setPixmap(QPixmap::fromImage(imagen.imagen));
}

// Reads the size from m_imagen, so muestra() has to run first. With an empty path the byte label
// keeps its text, for a picture that has no file of its own yet.
void TfmeImagen::etiquetas(const QString& archivo) {
    m_lblAncho->setText(QStringLiteral("Ancho: ") + QString::number(m_imagen.imagen.width()));
    m_lblAlto->setText(QStringLiteral("Alto: ") + QString::number(m_imagen.imagen.height()));
    if (!archivo.isEmpty())
        m_lblBytes->setText(QStringLiteral("Tamaño en bytes: ") +
                            QString::number(QFileInfo(archivo).size()));
}

// Shows the picture a row has stored and makes it the baseline for ImagenCambiada. If the file
// cannot be read, the name stays in the box with no picture, and the user is told only when
// avisaSiFalta is set.
void TfmeImagen::MuestraImagen(const QString& nombreGuardado, bool avisaSiFalta) {
    m_escrito = false;
    const QString nombre = nombreGuardado.mid(nombreGuardado.lastIndexOf(u'/') + 1);
    m_edtArchivo->setText(nombre);
    muestra(Picture{});
    // A host showing several rows in turn: nothing of the previous picture stays.
    m_lblAncho->clear();
    m_lblAlto->setText(QStringLiteral("Alto:"));
    m_lblBytes->setText(QStringLiteral("Tamaño en bytes"));
    m_btnReducir->setEnabled(false);
    m_archivoMostrado.clear();
    m_nombreMostrado = nombre;
    if (nombre.isEmpty())
        return;
    try {
        // Nothing is shown until the read succeeds, so a failure leaves the cleared state set up
        // above.
        const QString archivo = win::resolvedNoCase(QDir(m_carpetaImagenes).filePath(nombre));
        Picture p = LeeImagen(archivo);
        muestra(p);
        m_btnReducir->setEnabled(!p.esGif());
        m_edtArchivo->setText(NombreEnCaja(p.archivo, p.esGif()));
        etiquetas(p.archivo);
    } catch (const std::exception&) {
        if (avisaSiFalta)
            ui::showError(QString::fromUtf8(kNoExisteArchivoImagen));
    }
    // The baseline is taken after the read because NombreEnCaja may have changed the text in the
    // box; comparing with the stored name would then report a change the user never made.
    m_archivoMostrado = m_imagen.archivo;
    m_nombreMostrado = m_edtArchivo->text();
}

bool TfmeImagen::ImagenCambiada() const {
    // m_escrito is needed besides the comparisons: overwriting the shown file clears cambiada and
    // can leave path and name equal to the baseline, although the content and size are new.
    return m_escrito || m_imagen.cambiada || m_imagen.archivo != m_archivoMostrado ||
           m_edtArchivo->text() != m_nombreMostrado;
}

// Shows a file the user chose, without moving the baseline, so ImagenCambiada can report it.
// Returns false when the file cannot be read, and true otherwise, even if the offer to reduce it
// is declined.
bool TfmeImagen::MuestraArchivo(const QString& archivo, bool avisa) {
    Picture p;
    try {
        // Read into a local picture first, so a file that fails leaves the current picture and
        // labels as they were.
        p = LeeImagen(archivo);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e, QString::fromUtf8(kFormatoImagenNoValido)));
        return false;
    }
    muestra(p);
    m_btnReducir->setEnabled(!p.esGif());
    m_edtArchivo->setText(NombreEnCaja(p.archivo, p.esGif()));
    etiquetas(p.archivo);
    const qint64 bytes = QFileInfo(p.archivo).size();
    // A file of exactly the limit is warned about too.
    if (avisa && bytes >= m_limite) {
        const QString inicio =
            QStringLiteral(
                "El archivo de imagen que usted ha escogido, tiene un tamaño en Bytes "
                "mayor a los ") +
            QString::number(m_limite) +
            QStringLiteral(
                ", esto puede ocasionar que la imagen tarde mucho en mostrarse a los "
                "usuarios, especialmente los que utilizan modem.");
        // A GIF cannot be reduced here, so the user is informed without being offered the edit.
        if (p.esGif())
            ui::showInformation(inicio);
        else if (ui::ask(inicio + QStringLiteral(" ¿Desea editarla?")) == ui::Answer::Yes)
            ReduceImagen();
    }
    return true;
}

// Picks a file, shows it, compares its proportion with the template's and remembers its folder for
// the next time. A cancelled dialog or an unreadable file ends it before the folder is stored.
void TfmeImagen::SpeedButton1Click() {
    TiendaIni ini(carpetaTienda());
    const bool hayIni = QFileInfo::exists(ini.path());
    QString inicio = m_carpetaImagenes;
    try {
        // If the read throws, inicio still holds the images folder and the dialog opens there.
        if (hayIni)
            inicio = ini.RutaImagenes(m_carpetaImagenes);
    } catch (const std::exception& e) {
        qWarning("cannot read Tienda.ini: %s", e.what());
    }
    const QString archivo = m_abrir(inicio);
    if (archivo.isEmpty())
        return;
    if (!MuestraArchivo(archivo, true))
        return;
    // Compares the picture held now, which may already be the reduced one if the user accepted the
    // offer in MuestraArchivo.
    if (m_conPredeterminado && m_proporcion > 0) {
        const double proporcion = static_cast<double>(m_imagen.imagen.width()) /
                                  static_cast<double>(std::max(1, m_imagen.imagen.height()));
        m_vista->setFixedWidth(static_cast<int>(std::lround(m_proporcion * 50)));
        // With a template proportion of 1.5, an 800 x 600 picture (1.33) passes and a 600 x 600
        // one (1.0) is warned about. The picture is kept either way.
        if (proporcion > m_proporcion + 0.2 || proporcion < m_proporcion - 0.2)
            ui::showWarning(QStringLiteral(
                "La proporción de la imagen seleccionada podría hacer \r\nque no se presente "
                "adecuadamente en la plantilla actual"));
    }
    const QString carpeta = QFileInfo(archivo).absolutePath();
    // Both sides lose their trailing slash, so the same folder written in two ways does not cause
    // a write.
    if (win::withoutTrailingSlashQ(carpeta) != win::withoutTrailingSlashQ(inicio)) {
        try {
            ini.SetRutaImagenes(win::withTrailingSlashQ(carpeta));
        } catch (const std::exception& e) {
            // Only the next dialog's start folder is lost.
            qWarning("cannot write Tienda.ini: %s", e.what());
        }
    }
}

void TfmeImagen::ReduceImagen() {
    if (m_imagen.isNull() || m_imagen.esGif())
        return;
    // The dialog lives on the stack until this method ends, so its choices can still be read after
    // it has closed.
    TfrmReduceImg dialogo(m_imagen.imagen.width(), m_imagen.imagen.height(), m_contextoAyuda, this);
    if (m_conPredeterminado)
        dialogo.UsaRecomendado(m_anchoRecomendado, m_altoRecomendado);
    if (!m_reducir(dialogo))
        return;
    AplicaReduccion(dialogo.Calidad(), dialogo.Ancho(), dialogo.Alto(), dialogo.Sobrescribe());
}

// Scales, then compresses, shows the result and writes it if a target is given. A calidad of 0
// keeps the quality, and an unchanged size skips the scaling. Errors end in a message box and do
// not reach the caller.
void TfmeImagen::AplicaReduccion(int calidad, int ancho, int alto, bool sobrescribe) {
    if (m_imagen.isNull() || m_imagen.esGif())
        return;
    try {
        CursorEspera espera;
        // Working on a copy keeps m_imagen untouched if scaling or encoding throws.
        Picture nueva = m_imagen;
        // The size first, then the quality: the file then carries the quality chosen
        // (compressing before resampling would be undone by encoding the resampled
        // pixels again).
        if (ancho != nueva.imagen.width() || alto != nueva.imagen.height()) {
            nueva.imagen = EscalaImagen(nueva.imagen, ancho, alto, kTriangulo);
            // The encoded bytes belong to the old pixels; left in place they would pass for the
            // scaled picture's.
            nueva.jpeg.clear();
            nueva.cambiada = true;
        }
        if (calidad > 0) {
            nueva.jpeg = CodificaJpeg(nueva.imagen, calidad);
            // Decoding the bytes just made lets the user see the loss the chosen quality causes.
            nueva.imagen = QImage::fromData(nueva.jpeg, "JPEG");
            nueva.cambiada = true;
        }
        // From here m_imagen is the reduced picture, and that is what the writes below receive.
        muestra(nueva);
        etiquetas(QString());
        // Until it is written the reduced picture has no file: the weight shown is the
        // one its file will have, not the old file's.
        if (nueva.cambiada)
            m_lblBytes->setText(
                QStringLiteral("Tamaño en bytes: ") +
                QString::number(nueva.jpeg.isEmpty()
                                    ? CodificaJpeg(nueva.imagen, kCalidadJpeg).size()
                                    : nueva.jpeg.size()));

        QString escrito;
        if (sobrescribe && m_carpetaImagenes.isEmpty()) {
            // Without an images folder there is no current file to overwrite.
        } else if (sobrescribe) {
            const auto r = GuardaEnImagenes(m_imagen, m_carpetaImagenes,
                                            nombreNormalizado(m_edtArchivo->text()), true);
            escrito = QDir(m_carpetaImagenes).filePath(r.nombre);
            // Combined with the earlier value so that a write made before this one is not
            // forgotten.
            m_escrito = m_escrito || r.escrito;
        } else {
            const QString archivo = m_guardar(m_carpetaImagenes);
            if (!archivo.isEmpty()) {
                GuardaImagen(m_imagen, archivo);
                escrito = archivo;
            }
        }
        // Nothing was chosen to write to. The reduced picture stays held with cambiada as it was
        // set, and AsignaCampos can still store it.
        if (escrito.isEmpty())
            return;
        // The picture is now that file's; its name is the one the row will store.
        m_imagen.archivo = QFileInfo(escrito).absoluteFilePath();
        // The source may have been another format, such as BMP, but the file now behind the
        // picture is JPEG.
        m_imagen.formato = "jpeg";
        m_imagen.cambiada = false;
        m_edtArchivo->setText(NombreEnCaja(escrito, false));
        etiquetas(escrito);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
}

// Works out the row's values without writing a file. An empty box gives the default picture's
// name, and with no picture held the height and width are 0.
ImageFields TfmeImagen::Campos() const {
    ImageFields f;
    f.imagen = m_edtArchivo->text().isEmpty()
                   ? QString::fromUtf8(kImagenPredeterminada)
                   : rutaImagenes(nombreNormalizado(m_edtArchivo->text()));
    f.alto = m_imagen.imagen.height();
    f.ancho = m_imagen.imagen.width();
    return f;
}

// Stores the held picture in the images folder and returns the fields for the row. Without a name
// or an images folder it returns what Campos() gives and writes nothing. Failures are thrown to
// the caller, unlike in AplicaReduccion, so the host can stop saving the row.
ImageFields TfmeImagen::AsignaCampos() {
    ImageFields f = Campos();
    if (m_edtArchivo->text().isEmpty() || m_carpetaImagenes.isEmpty())
        return f;
    const QString nombre = nombreNormalizado(m_edtArchivo->text());
    if (m_imagen.isNull()) {
        // Nothing to write (the stored file is missing): the row keeps the name, spelt
        // as the file is when it exists.
        const auto existente = win::findNoCase(
            std::filesystem::path(QDir(m_carpetaImagenes).filePath(nombre).toStdString()));
        if (existente)
            f.imagen = rutaImagenes(QString::fromStdString(existente->filename().string()));
        return f;
    }
    // mkpath also succeeds when the folder already exists, so this throws only if the folder
    // cannot be made.
    if (!QDir().mkpath(m_carpetaImagenes))
        throw sa::UserError(kFormatoImagenNoValido, std::nullopt,
                            "cannot create " + m_carpetaImagenes.toStdString());
    const Guardada r = GuardaEnImagenes(m_imagen, m_carpetaImagenes, nombre);
    // The held picture now stands for the stored file. Clearing cambiada removes one sign of a
    // change, so m_escrito is set to keep ImagenCambiada true.
    if (r.escrito) {
        m_escrito = true;
        m_imagen.archivo = QDir(m_carpetaImagenes).absoluteFilePath(r.nombre);
        m_imagen.cambiada = false;
        if (!m_imagen.esGif())
            m_imagen.formato = "jpeg";
    }
    // The name that came back from the save may differ from the one asked for, so the box and the
    // row both take it.
    m_edtArchivo->setText(r.nombre);
    f.imagen = rutaImagenes(r.nombre);
    return f;
}

}  // namespace sa::storeadmin
