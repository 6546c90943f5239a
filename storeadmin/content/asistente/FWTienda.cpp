#include "asistente/FWTienda.h"

#include "asistente/FAvanceWTienda.h"
#include "asistente/FContrasena.h"
#include "asistente/FCriteriosBusqueda.h"
#include "asistente/FiltroTeclas.h"
#include "catalogo/CatalogueData.h"
#include "creacion/Plantillas.h"
#include "empresaerp/BloqueEmpresaVaro.h"
#include "interfaz/Interfaz.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "principal/ArchEmp.h"
#include "principal/MPrincipal.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/TableDb.h"
#include "ui/Help.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace sa::storeadmin {

namespace {

constexpr int kMexico = 484;
constexpr int kOtroPais = 1000;
constexpr int kOtroEstado = 33;
constexpr int kDistritoFederal = 9;
const QString kOtroGiro = QStringLiteral("099x000x000x0000");

const char* const kDescripciones[kPaginasAsistente] = {
    "",
    "Información del administrador de la tienda o afiliado, que a su vez permite su "
    "identificación por Tradevo.  De la ruta de datos indicada se tomará la información para "
    "formar la tienda virtual.",
    "Esta información es necesaria para que su tienda virtual sea conocida en Tradevo",
    "Aquí podrá elegir el estilo y/o diseño de su tienda virtual",
    "Cada una de las tareas presentadas en esta sección, podrán realizarse posteriormente",
};

QLineEdit* edit(QWidget* padre, const char* nombre, int largo) {
    auto* e = new QLineEdit(padre);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setMaxLength(largo);
    return e;
}

// Fills the combo from a registry table's first two fields in table order, leaving
// out `omitida`, and ends with `otro` keyed `claveOtro`.
void llenaCombo(QComboBox* combo, tabledb::Database* bd, const QString& tabla,
                const QVariant& omitida, const QString& otro, const QVariant& claveOtro) {
    combo->clear();
    if (bd) {
        tabledb::Table t(*bd, tabla);
        t.open();
        for (bool hay = t.first(); hay; hay = t.next()) {
            const QVariant clave = t.field(0).value();
            if (clave.toString() == omitida.toString())
                continue;
            combo->addItem(t.field(1).asString(), clave);
        }
    }
    if (!otro.isEmpty())
        combo->addItem(otro, claveOtro);
}

}  // namespace

TfrmWNuevaTienda::TfrmWNuevaTienda(TdtmPrincipal& principal, QWidget* parent)
    : QDialog(parent), m_principal(principal) {
    setObjectName(QStringLiteral("frmWNuevaTienda"));
    setWindowTitle(QStringLiteral("Nueva tienda"));
    setModal(true);
    auto* capa = new QVBoxLayout(this);
    auto* cabecera = new QHBoxLayout;
    m_describe = new QLabel(this);
    m_describe->setObjectName(QStringLiteral("lblDescribePaso"));
    m_describe->setWordWrap(true);
    m_paso = new QLabel(this);
    m_paso->setObjectName(QStringLiteral("lblPaso"));
    m_barra = new QProgressBar(this);
    m_barra->setObjectName(QStringLiteral("ProgressBar1"));
    m_barra->setRange(0, 4);
    m_barra->setTextVisible(false);
    cabecera->addWidget(m_describe, 1);
    cabecera->addWidget(m_paso);
    cabecera->addWidget(m_barra);
    capa->addLayout(cabecera);
    m_paginas = new QStackedWidget(this);
    m_paginas->setObjectName(QStringLiteral("nbkWizCatProd"));
    capa->addWidget(m_paginas, 1);

    // Page 0.
    auto* bienvenida = new QWidget(m_paginas);
    bienvenida->setObjectName(QStringLiteral("tshTiendaXAsociado"));
    auto* cb = new QVBoxLayout(bienvenida);
    auto* texto = new QLabel(QStringLiteral("Este asistente le ayudará a crear su tienda virtual."),
                             bienvenida);
    texto->setObjectName(QStringLiteral("Label1"));
    cb->addWidget(texto);
    cb->addStretch();
    m_paginas->addWidget(bienvenida);

    // Page 1.
    auto* direccion = new QWidget(m_paginas);
    direccion->setObjectName(QStringLiteral("tshDireccionTienda"));
    auto* f1 = new QFormLayout(direccion);
    m_responsable = edit(direccion, "edtResponsable", 90);
    m_direccion = edit(direccion, "edtDireccion", 90);
    m_poblacion = edit(direccion, "edtPoblacion", 30);
    m_poblacion->setToolTip(QStringLiteral("Ciudad/Población"));
    m_codigoPostal = edit(direccion, "edtCodigoPostal", 15);
    m_codigoPostal->setToolTip(QStringLiteral("CP/Zona postal"));
    m_telefonos = edit(direccion, "edtTelefonos", 30);
    m_telefonos->setToolTip(QStringLiteral("Teléfono (con clave LD)"));
    m_fax = edit(direccion, "edtFax", 30);
    m_otroEstado = edit(direccion, "edtOtroEstado", 22);
    m_otroEstado->setEnabled(false);
    m_rfc = edit(direccion, "edtRFC", 15);
    m_rfc->setToolTip(QStringLiteral("RFC/Registro ante Ministerio de Hacienda"));
    m_pais = new QComboBox(direccion);
    m_pais->setObjectName(QStringLiteral("cmbCvePais"));
    m_estado = new QComboBox(direccion);
    m_estado->setObjectName(QStringLiteral("dblckcmbCveEstado"));
    m_bloque = new TBloqueEmpresaVaro(TBloqueEmpresaVaro::Forma::Asistente, direccion);
    f1->addRow(QStringLiteral("Responsable:"), m_responsable);
    f1->addRow(QStringLiteral("Dirección:"), m_direccion);
    f1->addRow(QStringLiteral("Población:"), m_poblacion);
    f1->addRow(QStringLiteral("Código postal:"), m_codigoPostal);
    f1->addRow(QStringLiteral("Teléfonos:"), m_telefonos);
    f1->addRow(QStringLiteral("Fax:"), m_fax);
    f1->addRow(QStringLiteral("País:"), m_pais);
    f1->addRow(QStringLiteral("Estado:"), m_estado);
    f1->addRow(QStringLiteral("Otro estado:"), m_otroEstado);
    f1->addRow(QStringLiteral("RFC:"), m_rfc);
    f1->addRow(m_bloque);
    m_paginas->addWidget(direccion);

    // Page 2.
    auto* tipo = new QWidget(m_paginas);
    tipo->setObjectName(QStringLiteral("tshTipoTienda"));
    auto* f2 = new QFormLayout(tipo);
    m_tienda = edit(tipo, "edtTienda", 80);
    m_descripcion = new QPlainTextEdit(tipo);
    m_descripcion->setObjectName(QStringLiteral("mmoDescripLargaTienda"));
    m_giro = new QComboBox(tipo);
    m_giro->setObjectName(QStringLiteral("cmbCveGiro"));
    m_otroGiro = edit(tipo, "edtOtroGiro", 20);
    m_otroGiro->setEnabled(false);
    m_afiliado = edit(tipo, "edtClaveAsociado", 30);
    m_afiliado->setToolTip(QStringLiteral(
        "Indique la clave de afiliado que servirá para armar la dirección electrónica con la "
        "cual se tendrá acceso a la tienda virtual (Longitud mínima 4 caracteres)"));
    new FiltroTeclas(FiltroTeclas::Modo::Clave, m_afiliado);
    m_correo = edit(tipo, "edtCorreoElectronico", 255);
    auto* criterios = new QPushButton(QStringLiteral("Criterios de &búsqueda..."), tipo);
    criterios->setObjectName(QStringLiteral("btnCriteriosBusqueda"));
    auto* contrasena = new QPushButton(QStringLiteral("C&ontraseña..."), tipo);
    contrasena->setObjectName(QStringLiteral("btnContrasen"));
    f2->addRow(QStringLiteral("Nombre de la tienda:"), m_tienda);
    f2->addRow(QStringLiteral("Descripción:"), m_descripcion);
    f2->addRow(QStringLiteral("Giro:"), m_giro);
    f2->addRow(QStringLiteral("Otro"), m_otroGiro);
    f2->addRow(QStringLiteral("Clave de afiliado:"), m_afiliado);
    f2->addRow(QStringLiteral("Correo electrónico:"), m_correo);
    auto* botones2 = new QHBoxLayout;
    botones2->addWidget(criterios);
    botones2->addWidget(contrasena);
    f2->addRow(botones2);
    m_paginas->addWidget(tipo);

    // Page 3.
    auto* presentacion = new QWidget(m_paginas);
    presentacion->setObjectName(QStringLiteral("tshPresentacionEnWEB"));
    auto* f3 = new QFormLayout(presentacion);
    m_plantilla = new QComboBox(presentacion);
    m_plantilla->setObjectName(QStringLiteral("cmbEstiloPlantilla"));
    m_monedas = new QComboBox(presentacion);
    m_monedas->setObjectName(QStringLiteral("cmbMonedas"));
    f3->addRow(QStringLiteral("Estilo:"), m_plantilla);
    f3->addRow(QStringLiteral("Moneda:"), m_monedas);
    m_paginas->addWidget(presentacion);

    // Page 4.
    auto* tareas = new QWidget(m_paginas);
    tareas->setObjectName(QStringLiteral("tshDecidirTarea"));
    new QVBoxLayout(tareas);
    m_paginas->addWidget(tareas);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    m_anterior = new QPushButton(QStringLiteral("<< &Anterior"), this);
    m_anterior->setObjectName(QStringLiteral("btnAnterior"));
    m_siguiente = new QPushButton(QStringLiteral("&Siguiente >>"), this);
    m_siguiente->setObjectName(QStringLiteral("btnSiguiente"));
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    ayuda->setObjectName(QStringLiteral("btnAyuda"));
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("btnCancelar"));
    connect(ayuda, &QPushButton::clicked, this, &TfrmWNuevaTienda::btnAyudaClick);
    for (QPushButton* b : {m_anterior, m_siguiente, ayuda, m_cancelar})
        botones->addWidget(b);
    capa->addLayout(botones);

    connect(m_anterior, &QPushButton::clicked, this, &TfrmWNuevaTienda::btnAnteriorClick);
    connect(m_siguiente, &QPushButton::clicked, this, &TfrmWNuevaTienda::btnSiguienteClick);
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::close);
    connect(m_tienda, &QLineEdit::textEdited, this, [this] { m_nombreTecleado = true; });
    // The ERP link libraries of the chosen ERP are brought up to date within its check.
    m_bloque->PonActualizaDlls([this](const QString& dirExeVaro, const std::string& version) {
        const std::filesystem::path programa = m_principal.CarpetaPrograma().toStdString();
        ActualizaDllsVaro(dirExeVaro.toStdString(), version, programa, programa / "STOREADMIN.Ini");
    });
    m_bloque->AlMostrarEmpresa([this](const QString& razonSocial) {
        if (!m_nombreTecleado)
            m_tienda->setText(razonSocial);
    });
    connect(m_pais, &QComboBox::currentIndexChanged, this, [this] {
        const QSignalBlocker bloqueo(m_estado);
        if (m_pais->currentData().toInt() == kMexico) {
            m_estado->setEnabled(true);
            if (m_estado->currentData().toInt() == kOtroEstado)
                m_estado->setCurrentIndex(m_estado->findData(kDistritoFederal));
        } else {
            m_estado->setCurrentIndex(m_estado->findData(kOtroEstado));
            m_estado->setEnabled(false);
        }
        const bool otro = m_estado->currentData().toInt() == kOtroEstado;
        if (!otro)
            m_otroEstado->clear();
        m_otroEstado->setEnabled(otro);
    });
    connect(m_estado, &QComboBox::currentIndexChanged, this, [this] {
        const QSignalBlocker bloqueo(m_pais);
        if (m_estado->currentData().toInt() != kOtroEstado) {
            m_pais->setCurrentIndex(m_pais->findData(kMexico));
            m_otroEstado->clear();
            m_otroEstado->setEnabled(false);
        } else {
            if (m_pais->currentData().toInt() == kMexico)
                m_pais->setCurrentIndex(m_pais->findData(kOtroPais));
            m_otroEstado->setEnabled(true);
        }
    });
    connect(m_giro, &QComboBox::currentIndexChanged, this, [this] {
        const bool otro = m_giro->currentData().toString() == kOtroGiro;
        if (otro)
            m_otroGiro->clear();
        m_otroGiro->setEnabled(otro);
    });
    connect(criterios, &QPushButton::clicked, this, [this] {
        TfrmCriteriosBusqueda d(this);
        d.PonCriterios(m_busqXProd, m_busqXGiro);
        if (d.exec() == QDialog::Accepted) {
            m_busqXProd = d.BuscaXProducto();
            m_busqXGiro = d.BuscaXGiro();
        }
    });
    connect(contrasena, &QPushButton::clicked, this, [this] {
        TfrmContrasena d(this);
        d.PonClaveAsociado(m_afiliado->text());
        if (!m_contrasena.isEmpty())
            d.PonContrasena(m_contrasena);
        if (d.exec() == QDialog::Accepted) {
            m_afiliado->setText(d.ClaveAsociado());
            m_contrasena = d.Contrasena();
        }
    });

    llenaListas();
    muestraPagina(0);
    // Every page at its full height (the address page with the ERP block is the tallest).
    setMinimumSize(sizeHint().expandedTo(QSize(560, 0)));
}

TfrmWNuevaTienda::~TfrmWNuevaTienda() = default;

void TfrmWNuevaTienda::llenaListas() {
    tabledb::Database* registro = m_principal.BDStoreAdmin();
    try {
        llenaCombo(m_pais, registro, QStringLiteral("PAISES"), kOtroPais, QStringLiteral("Otro"),
                   kOtroPais);
        llenaCombo(m_estado, registro, QStringLiteral("ESTADOS"), QVariant(), QString(),
                   QVariant());
        llenaCombo(m_giro, registro, QStringLiteral("GIROS"), kOtroGiro, QStringLiteral("Otros"),
                   kOtroGiro);
    } catch (const std::exception&) {
        // A registry without its lists leaves them empty; page 2's check then asks.
    }
    m_pais->setCurrentIndex(m_pais->findData(kOtroPais));
    for (const Plantilla& p : LeePlantillas(m_principal.CarpetaPrograma())) {
        m_plantilla->addItem(p.descripcion);
        m_plantillas.push_back(p.carpeta);
    }
}

int TfrmWNuevaTienda::Pagina() const {
    return m_paginas->currentIndex();
}

void TfrmWNuevaTienda::muestraPagina(int pagina) {
    m_paginas->setCurrentIndex(pagina);
    m_describe->setText(QString::fromUtf8(kDescripciones[pagina]));
    m_barra->setVisible(pagina > 0);
    m_barra->setValue(pagina);
    m_paso->setText(pagina > 0 ? QStringLiteral("Paso %1/4").arg(pagina) : QString());
    m_anterior->setEnabled(pagina > 0 && pagina < 4);
    m_siguiente->setEnabled(pagina < 4);
    m_siguiente->setText(pagina == 3 ? QStringLiteral("C&rear tienda")
                                     : QStringLiteral("&Siguiente >>"));
    if (pagina == 4)
        m_cancelar->setText(QStringLiteral("&Finalizar"));
}

void TfrmWNuevaTienda::btnAnteriorClick() {
    const int actual = Pagina();
    if (actual <= 0 || actual >= 4)
        return;
    if (actual == 1) {
        try {
            grabaRegistroPagina1();
        } catch (const std::exception& e) {
            ui::showError(ui::boxText(e));
        }
    }
    muestraPagina(m_anteriores[static_cast<std::size_t>(actual)]);
}

void TfrmWNuevaTienda::btnAyudaClick() {
    ui::showWindowHelp(kAyudaPaginas[Pagina()]);
}

void TfrmWNuevaTienda::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_F1) {
        btnAyudaClick();
        return;
    }
    QDialog::keyPressEvent(evento);
}

void TfrmWNuevaTienda::btnSiguienteClick() {
    const int actual = Pagina();
    bool sigue = true;
    try {
        switch (actual) {
            case 1:
                sigue = siguientePagina1();
                break;
            case 2:
                sigue = siguientePagina2();
                break;
            case 3:
                sigue = siguientePagina3();
                break;
            case 4:
                return;
            default:
                cargaRegistro();
                break;
        }
    } catch (const TiendaNuevaError& e) {
        ui::showError(e.Mensaje());
        return;
    } catch (const sa::UserError& e) {
        ui::showError(QString::fromStdString(e.what()));
        return;
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
        return;
    }
    if (!sigue)
        return;
    m_anteriores[static_cast<std::size_t>(actual + 1)] = actual;
    muestraPagina(actual + 1);
}

void TfrmWNuevaTienda::cargaRegistro() {
    const StoreAdminIni ini(m_principal.CarpetaPrograma());
    const RegistroNuevaTienda r = ini.LeeRegistroNuevaTienda();
    m_responsable->setText(r.responsable);
    m_direccion->setText(r.direccion);
    m_poblacion->setText(r.poblacion);
    m_codigoPostal->setText(r.codigoPostal);
    m_telefonos->setText(r.telefonos);
    m_fax->setText(r.fax);
    m_correo->setText(r.correo);
    m_rfc->setText(r.rfc);
    const int pais = m_pais->findData(r.pais);
    m_pais->setCurrentIndex(pais >= 0 ? pais : m_pais->findData(kOtroPais));
    if (r.pais == kMexico && m_estado->findData(r.estado) >= 0)
        m_estado->setCurrentIndex(m_estado->findData(r.estado));
    if (m_estado->currentData().toInt() == kOtroEstado)
        m_otroEstado->setText(r.otroEstado);
    const int giro = m_giro->findData(r.giro);
    if (giro >= 0)
        m_giro->setCurrentIndex(giro);
    if (r.giro == kOtroGiro)
        m_otroGiro->setText(r.otroGiro);
    // The ERP folder of the last store, checked quietly.
    const QString dirExe = ini.DirExeVaro();
    if (!dirExe.isEmpty() && m_bloque->DirExeVaro().isEmpty()) {
        m_bloque->PonDirExeVaro(dirExe);
        m_bloque->VerificaRutaVaro(false);
    }
}

void TfrmWNuevaTienda::grabaRegistroPagina1() {
    StoreAdminIni ini(m_principal.CarpetaPrograma());
    RegistroNuevaTienda r = ini.LeeRegistroNuevaTienda();
    r.responsable = m_responsable->text();
    r.direccion = m_direccion->text();
    r.poblacion = m_poblacion->text();
    r.codigoPostal = m_codigoPostal->text();
    r.telefonos = m_telefonos->text();
    r.fax = m_fax->text();
    r.pais = m_pais->currentIndex() >= 0 ? m_pais->currentData().toInt() : kOtroPais;
    r.estado = m_estado->currentIndex() >= 0 ? m_estado->currentData().toInt() : kOtroEstado;
    r.otroEstado = m_otroEstado->text();
    if (!m_correo->text().trimmed().isEmpty())
        r.correo = m_correo->text();
    r.giro =
        m_giro->currentIndex() >= 0 ? m_giro->currentData().toString() : QStringLiteral("1000");
    r.otroGiro = m_otroGiro->text();
    r.rfc = m_rfc->text();
    ini.GrabaRegistroNuevaTienda(r);
    if (!m_bloque->DirExeVaro().isEmpty())
        ini.SetDirExeVaro(m_bloque->DirExeVaro());
}

void TfrmWNuevaTienda::grabaRegistroCreacion() {
    StoreAdminIni ini(m_principal.CarpetaPrograma());
    RegistroNuevaTienda r = ini.LeeRegistroNuevaTienda();
    r.giro =
        m_giro->currentIndex() >= 0 ? m_giro->currentData().toString() : QStringLiteral("1000");
    r.otroGiro = m_otroGiro->text();
    r.rfc = m_rfc->text();
    r.tienda = m_tienda->text();
    r.moneda = std::max(0, m_monedas->currentIndex());
    ini.GrabaRegistroNuevaTienda(r);
}

bool TfrmWNuevaTienda::siguientePagina1() {
    grabaRegistroPagina1();
    VerificaRutasVaro(m_bloque->DirExeVaro(), m_bloque->DirBdVaro());
    m_interfaz = nullptr;
    try {
        if (m_conectaVaro) {
            m_interfaz = m_conectaVaro(static_cast<short>(m_bloque->Empresa()),
                                       m_bloque->DirExeVaro(), m_bloque->DirBdVaro());
        } else {
            Interfaz.reset();
            Interfaz = std::make_unique<TInterfaz>(static_cast<short>(m_bloque->Empresa()),
                                                   m_bloque->DirExeVaro().toStdString(),
                                                   m_bloque->DirBdVaro().toStdString());
            m_interfaz = Interfaz.get();
        }
    } catch (const std::exception&) {
        m_interfaz = nullptr;
    }
    if (!m_interfaz || !m_interfaz->Conectado())
        throw TiendaNuevaError(QString::fromUtf8(kSinEmpresaVaro));
    m_monedas->clear();
    m_monedas->addItems(ListaMonedasVaro(*m_interfaz, m_bloque->LetraMultimoneda() != u'N'));
    if (m_monedas->count() > 0)
        m_monedas->setCurrentIndex(0);
    return true;
}

bool TfrmWNuevaTienda::siguientePagina2() {
    auto& tiendas = m_principal.tblTienda();
    VerificaDatosTienda(m_tienda->text(), m_correo->text(), m_giro->currentText(),
                        m_afiliado->text(), false, tiendas);
    if (m_reservada.numero < 0) {
        const int i = m_plantilla->currentIndex();
        m_reservada = ReservaTienda(m_principal,
                                    i >= 0 ? m_plantillas[static_cast<std::size_t>(i)] : QString());
    }
    return true;
}

bool TfrmWNuevaTienda::siguientePagina3() {
    const DatosNuevaTienda d = datos();
    TCreacionTienda creacion(m_principal, [this](const QString& nombre, int padre) {
        CatalogueData catalogo(*m_principal.BDStoreAdminTiendas(), QString());
        return catalogo.AgregaCategoria(nombre, padre, true);
    });
    creacion.PonInterfaz(m_interfaz);
    creacion.PonBufferVaro25(StoreAdminIni(m_principal.CarpetaPrograma()).BufferVaro25());
    if (m_creada < 0) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        TfrmAvanceWTienda* dialogo = nullptr;
        TfrmAvanceWTienda avance(
            [&] {
                creacion.PonAvance([&](int paso) { dialogo->Avance(paso); });
                try {
                    creacion.CreaTiendaLocal(d);
                    return true;
                } catch (const sa::UserError& e) {
                    ui::showError(QString::fromStdString(e.what()));
                } catch (const std::exception& e) {
                    ui::showError(ui::boxText(e));
                }
                return false;
            },
            this);
        dialogo = &avance;
        const bool creada = avance.exec() == QDialog::Accepted;
        QGuiApplication::restoreOverrideCursor();
        if (!m_bloque->DirExeVaro().isEmpty())
            StoreAdminIni(m_principal.CarpetaPrograma()).SetDirExeVaro(m_bloque->DirExeVaro());
        if (!creada)
            throw TiendaNuevaError(QString::fromUtf8(kCreacionDetenida));
        m_creada = d.numero;
    } else {
        creacion.ActualizaTienda(d);
    }
    creacion.GuardaAlmacen(0);
    grabaRegistroCreacion();
    return true;
}

DatosNuevaTienda TfrmWNuevaTienda::datos() const {
    DatosNuevaTienda d;
    d.numero = m_reservada.numero;
    d.carpeta = m_reservada.carpeta;
    d.nombre = m_tienda->text();
    d.dirExeVaro = m_bloque->DirExeVaro();
    d.dirBdVaro = m_bloque->DirBdVaro();
    d.empresa = m_bloque->Empresa();
    d.correo = m_correo->text();
    d.responsable = m_responsable->text();
    d.rfc = m_rfc->text();
    d.direccion = m_direccion->text();
    d.poblacion = m_poblacion->text();
    d.codigoPostal = m_codigoPostal->text();
    d.telefonos = m_telefonos->text();
    d.fax = m_fax->text();
    d.busqXProd = m_busqXProd;
    d.busqXGiro = m_busqXGiro;
    d.logotipo = QStringLiteral("LOGOTIPO.JPG");
    d.ancho = 230;
    d.alto = 55;
    if (m_pais->currentIndex() >= 0)
        d.cvePais = m_pais->currentData().toInt();
    d.otroPais = m_pais->currentText();
    if (m_estado->currentIndex() >= 0) {
        d.cveEstado = m_estado->currentData().toInt();
        d.otroEstado = *d.cveEstado == kOtroEstado ? m_otroEstado->text() : m_estado->currentText();
    }
    if (m_giro->currentIndex() >= 0) {
        d.cveGiro = m_giro->currentData().toString();
        d.otroGiro = d.cveGiro == kOtroGiro ? m_otroGiro->text() : m_giro->currentText();
    }
    d.descripcion = m_descripcion->toPlainText();
    d.moneda = m_monedas->currentText();
    d.contrasena = m_contrasena;
    d.afiliado = m_afiliado->text();
    d.versionVaro = QString::fromStdString(m_bloque->VersionVaro());
    d.plantilla = m_plantilla->currentIndex();
    if (d.plantilla >= 0)
        d.nombrePlantilla = m_plantillas[static_cast<std::size_t>(d.plantilla)];
    return d;
}

bool TfrmWNuevaTienda::puedeCerrar() {
    if (!m_cancelar->isEnabled())
        return false;
    if (m_cancelar->text() == QStringLiteral("&Cancelar")) {
        if (ui::ask(QString::fromUtf8(kPreguntaCancelar)) != ui::Answer::Yes)
            return false;
        m_cancelada = true;
    }
    return true;
}

void TfrmWNuevaTienda::alCerrar() {
    if (m_creada < 0) {
        if (!m_reservada.carpeta.isEmpty())
            m_principal.BorraDirectorio(m_reservada.carpeta);
        return;
    }
    m_principal.CreandoTienda = false;
    try {
        m_principal.AbreTienda(m_creada);
    } catch (const std::exception& e) {
        ui::showError(ui::boxText(e));
    }
}

void TfrmWNuevaTienda::closeEvent(QCloseEvent* evento) {
    evento->ignore();
    if (!m_cerrando)
        done(QDialog::Rejected);
}

void TfrmWNuevaTienda::done(int resultado) {
    if (m_cerrando || !puedeCerrar())
        return;
    m_cerrando = true;
    alCerrar();
    QDialog::done(resultado);
}

}  // namespace sa::storeadmin
