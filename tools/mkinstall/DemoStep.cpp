#include "mkinstall/DemoStep.h"

#include "catalogo/CatalogueData.h"
#include "changelog/MBitacora.h"
#include "consultaerp/CursorVaro.h"
#include "creacion/CreacionTienda.h"
#include "creacion/Plantillas.h"
#include "creacion/ReservaTienda.h"
#include "dbcreate/BaseDatos.h"
#include "erpfixture/ErpFixture.h"
#include "erpversion/ErpVersion.h"
#include "importa/ImportaInventarioData.h"
#include "interfaz/Interfaz.h"
#include "mkinstall/PictureStep.h"
#include "mkinstall/TemplateStep.h"
#include "principal/MEliminacion.h"
#include "principal/MPrincipal.h"
#include "settings/StoreAdminIni.h"
#include "tabledb/TableDb.h"
#include "webstore/Comando.h"
#include "webstore/WebStore.h"
#include "winqt/QtIniFile.h"
#include "winqt/QtPaths.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>

#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace sa::tabledb;

namespace sa::install {
namespace {

QString qpath(const fs::path& p) {
    return QString::fromStdString(p.string());
}

fs::path aside(const fs::path& target) {
    return target.parent_path() /
           ("." + target.filename().string() + "-new-" + std::to_string(::getpid()));
}

// A line "KEY:QUANTITY:PRICE:T1:T2:T3:T4" of a fixture product, taxed as the web store
// prices it: by the product's tax scheme, the company's one (IVA as its fourth tax).
QString linea(std::size_t producto, int cantidad) {
    const erpfixture::Product& p = erpfixture::fixtureProducts().at(producto);
    return QStringLiteral("%1:%2:%3:0:0:0:%4")
        .arg(QString::fromStdString(p.key))
        .arg(cantidad)
        .arg(p.price, 0, 'f', 2)
        .arg(erpfixture::kSchemeTax4Rate);
}

// The three waiting orders: each of a new visitor, its lines fixture products.
void placeOrders(webstore::WebStore& web) {
    struct Orden {
        const char* visitante;
        const char* nombre;
        const char* correo;
        QStringList lineas;
    };
    const Orden ordenes[] = {
        {"V0001", "Lucía Pérez", "lucia@example.com", {linea(0, 3), linea(1, 1)}},
        {"V0002", "Jorge Ramírez", "jorge@example.com", {linea(2, 1)}},
        {"V0003", "Marta Núñez", "marta@example.com", {linea(3, 2), linea(0, 1)}},
    };
    const QString hoy = QDate::currentDate().toString(Qt::ISODate);
    for (const Orden& o : ordenes) {
        webstore::PedidoWeb p = webstoretool::armaPedido(o.lineas, QStringLiteral("1"));
        webstore::Bloque v;
        v.set(QStringLiteral("CVE_VISITANTE"), QString::fromUtf8(o.visitante));
        v.set(QStringLiteral("NOMBRE"), QString::fromUtf8(o.nombre));
        v.set(QStringLiteral("EMAIL"), QString::fromUtf8(o.correo));
        v.set(QStringLiteral("FECHA_REGISTRO"), hoy);
        p.visitante = v;
        p.encabezado.set(QStringLiteral("CVE_VISITANTE"), QString::fromUtf8(o.visitante));
        p.encabezado.set(QStringLiteral("NOMBRE"), QString::fromUtf8(o.nombre));
        // A new visitor buys as a counter sale: the order names the ERP's counter
        // customer, and the visitor's name and address go with the document.
        p.encabezado.set(QStringLiteral("CVE_CLIENTE"), QStringLiteral("MOSTR"));
        web.colocaPedido(QLatin1String(kDemoAfiliado), p);
    }
}

void writeWebStore(const Options& o, Report& report) {
    const fs::path web = o.target / "web";
    if (fs::exists(web / Database::kFileName))
        return;
    if (fs::exists(web) && fs::directory_iterator(web) != fs::directory_iterator()) {
        report.lines.push_back(
            "web/ holds files but no web store; the demo web store was not made");
        return;
    }
    const fs::path work = aside(web);
    std::error_code ec;
    fs::remove_all(work, ec);
    try {
        webstore::WebStore::crea(qpath(work));
        {
            webstore::WebStore store(qpath(work));
            store.altaAfiliado(QLatin1String(kDemoAfiliado), QLatin1String(kDemoContrasena), {});
            store.conecta(QLatin1String(kDemoAfiliado), {});
            placeOrders(store);
        }
        // An empty web/ is replaced whole: the web store appears complete or not at all.
        fs::rename(work, web);
    } catch (const std::exception& e) {
        fs::remove_all(work, ec);
        throw InstallError("cannot build the demo web store: " + std::string(e.what()));
    }
    report.lines.push_back("web/: the simulated web store, affiliate \"" +
                           std::string(kDemoAfiliado) + "\" with three web orders waiting");
}

// The reservation moved the stores registry's counter (CONTROLTIENDA) past the number it
// answered; a store that was not made gives that number back, so that the next build
// reserves it again. Only the move this reservation made is undone: a counter that
// another creation moved on since is left as it is.
void devuelveNumero(storeadmin::TdtmPrincipal& principal, int numero) {
    Table& control = principal.tblControl();
    if (!control.isOpen())
        control.open();
    control.refresh();
    if (!control.first() ||
        control.field(QStringLiteral("CONTROLTIENDA")).asInteger() != numero + 1)
        return;
    control.edit();
    control.setValue(QStringLiteral("CONTROLTIENDA"), numero);
    control.post();
}

// The same while another failure is reported: the failure that is told is the first.
void devuelveNumeroSinFallar(storeadmin::TdtmPrincipal& principal, int numero) {
    try {
        devuelveNumero(principal, numero);
    } catch (const std::exception&) {
    }
}

// Whether the demo store can be made under its own number: the wizard's reservation
// answers the next free number, which is the demo's in a new installation.
bool reservaDemo(storeadmin::TdtmPrincipal& principal, storeadmin::TiendaReservada& reservada,
                 Report& report) {
    reservada = storeadmin::ReservaTienda(principal, QLatin1String(kDemoPlantilla));
    if (reservada.numero == kDemoTienda)
        return true;
    principal.BorraDirectorio(reservada.carpeta);
    devuelveNumero(principal, reservada.numero);
    report.lines.push_back("bin/Tiendas: the next store number is " +
                           std::to_string(reservada.numero) + ", not " +
                           std::to_string(kDemoTienda) + "; the demo store was not made");
    return false;
}

// What the wizard's pages gather, filled in for the demo store and the fixture ERP
// company 1 (ErpStep.h).
storeadmin::DatosNuevaTienda datosDemo(const Options& o, const storeadmin::TiendaReservada& r,
                                       storeadmin::TInterfaz& erp) {
    const fs::path bin = o.target / "bin";
    storeadmin::DatosNuevaTienda d;
    d.numero = r.numero;
    d.carpeta = r.carpeta;
    d.nombre = QStringLiteral("Tienda Demo, S.A. de C.V.");
    d.descripcion = QStringLiteral("Tienda de demostración con pedidos web en espera");
    d.dirExeVaro = qpath(o.target / "erp") + u'/';
    d.dirBdVaro = qpath(o.target / "erp" / "datos01") + u'/';
    d.empresa = 1;
    d.correo = QStringLiteral("demo@example.com");
    d.responsable = QStringLiteral("Administrador de la demostración");
    d.poblacion = QStringLiteral("Ciudad de México");
    d.busqXProd = true;
    d.busqXGiro = true;
    d.cvePais = 484;
    d.otroPais = QStringLiteral("México");
    d.cveGiro = QStringLiteral("004x000x000x0000");
    d.otroGiro = QStringLiteral("Comercios y comercializadoras");
    d.contrasena = QLatin1String(kDemoContrasena);
    d.afiliado = QLatin1String(kDemoAfiliado);
    d.versionVaro = QString::fromStdString(
        storeadmin::ObtenVersionVaro(o.target / "erp" / "ErpWin.exe", bin / "STOREADMIN.Ini"));
    // The first currency of the company, as page 2 selects it.
    d.moneda = storeadmin::ListaMonedasVaro(erp, true).value(0);
    const auto plantillas = storeadmin::LeePlantillas(qpath(bin));
    d.plantilla = storeadmin::IndicePlantilla(plantillas, QLatin1String(kDemoPlantilla));
    if (d.plantilla >= 0) {
        d.nombrePlantilla = QLatin1String(kDemoPlantilla);
        const storeadmin::EstiloPlantilla estilo =
            storeadmin::LeeEstiloPlantilla(qpath(bin / "Plantillas" / kDemoPlantilla));
        d.ancho = estilo.ancho;
        d.alto = estilo.alto;
    }
    d.logotipo = QStringLiteral("LOGOTIPO.JPG");
    return d;
}

// The wizard's first task: every product of the ERP imported into the root category
// with the saved filters' defaults, as the import window runs it.
void importaInventario(storeadmin::TdtmPrincipal& principal, storeadmin::TInterfaz& erp) {
    storeadmin::CursorInterfaz cursor(erp);
    storeadmin::ImportaInventarioData datos(
        *principal.BDStoreAdminTiendas(), cursor, principal.DirTienda(),
        [&principal](const QString& producto, int categoria) {
            return principal.ClasificaProducto(producto, categoria);
        },
        [&erp](const std::string& clave, short almacen, double& existencia) {
            return erp.LeeExistenciaAlmacen(clave, almacen, &existencia);
        });
    Table& categorias = principal.tblCategorias();
    if (!categorias.isOpen())
        categorias.open();
    if (!categorias.first())
        throw InstallError("the demo store was created without its catalogue");
    const int raiz =
        static_cast<int>(categorias.field(QStringLiteral("CVE_CATEGORIA")).asInteger());
    const storeadmin::OpcionesInventario opciones = datos.CargaOpciones(datos.LineasErp());
    const storeadmin::PreparacionInventario p = datos.Prepara(opciones, raiz, 0);
    int contador = 0;
    bool cancelar = false;
    while (contador < p.ultimo - p.primero && !cancelar)
        datos.Paso(contador, cancelar);
    datos.Termina();
    if (datos.Importados() == 0)
        throw InstallError("the demo's ERP company gave no product to import");
}

// The transmission settings of a store connected to the simulated web store.
void conectaAWeb(const Options& o, storeadmin::TdtmPrincipal& principal, int tienda) {
    if (!principal.BuscaTienda(tienda))
        throw InstallError("the demo store's row is missing after its creation");
    Table& t = principal.tblTienda();
    t.edit();
    const QString web = qpath(o.target / "web");
    t.setValue(QStringLiteral("SERVCOMM"), web);
    t.setValue(QStringLiteral("PUERTO"), webstore::kPuertoConectado);
    t.setValue(QStringLiteral("DIR_VIRTUAL"), QLatin1String(kDemoAfiliado));
    t.setValue(QStringLiteral("SERVIDOR"), web + u'/' + QLatin1String(kDemoAfiliado));
    principal.GrabaTienda();
}

// The demo store, made as a user makes a store with the new-store wizard: the number
// and folder reserved, the store created over the ERP company (its catalogues, lines,
// currencies, configuration row, template), its inventory imported from the ERP (with
// phonetic keys and store prices), then linked to the simulated web store. A failure
// after the creation takes the store away again (row and folder), so that the next
// build makes it afresh.
void createDemoStore(const Options& o, Report& report) {
    const fs::path bin = o.target / "bin";
    changelog::TdtmBitacora bitacora;
    storeadmin::TdtmEliminar eliminar;
    storeadmin::TdtmPrincipal principal(qpath(bin));
    principal.PonBitacora(&bitacora);
    principal.PonEliminar(&eliminar);
    storeadmin::TInterfaz erp(1, (o.target / "erp").string() + '/',
                              (o.target / "erp" / "datos01").string() + '/',
                              bin / "STOREADMIN.Ini");
    if (!erp.Conectado())
        throw InstallError("cannot connect to the demo's ERP company in " +
                           (o.target / "erp").string());
    storeadmin::TiendaReservada reservada;
    if (!reservaDemo(principal, reservada, report))
        return;
    storeadmin::TCreacionTienda creacion(principal, [&principal](const QString& nombre, int padre) {
        storeadmin::CatalogueData catalogo(*principal.BDStoreAdminTiendas(), QString());
        return catalogo.AgregaCategoria(nombre, padre, true);
    });
    creacion.PonInterfaz(&erp);
    creacion.PonBufferVaro25(storeadmin::StoreAdminIni(qpath(bin)).BufferVaro25());
    try {
        creacion.CreaTiendaLocal(datosDemo(o, reservada, erp));
    } catch (const std::exception& e) {
        principal.BorraDirectorio(reservada.carpeta);
        devuelveNumeroSinFallar(principal, reservada.numero);
        throw InstallError("cannot create the demo store: " + std::string(e.what()));
    }
    try {
        creacion.GuardaAlmacen(0);
        // The demo store keeps its transmission password (the README's first run asks
        // for none), as a user chooses it in the configuration.
        Table& configuracion = principal.tblConfiguracion();
        if (!configuracion.isOpen())
            configuracion.open();
        if (configuracion.first()) {
            configuracion.edit();
            configuracion.setValue(QStringLiteral("RECORDARCONTRASENA"), true);
            configuracion.post();
        }
        importaInventario(principal, erp);
        principal.AbreTienda(-1);
        principal.CreandoTienda = false;
        conectaAWeb(o, principal, reservada.numero);
    } catch (const std::exception& e) {
        try {
            principal.AbreTienda(-1);
            principal.CreandoTienda = false;
            if (principal.BuscaTienda(reservada.numero))
                principal.tblTienda().deleteRecord();
        } catch (const std::exception&) {
        }
        principal.BorraDirectorio(reservada.carpeta);
        devuelveNumeroSinFallar(principal, reservada.numero);
        throw InstallError("cannot fill the demo store: " + std::string(e.what()));
    }
}

bool storeRowExists(const Options& o, int tienda) {
    Session session(QStringLiteral("mkinstall"));
    Database db(session, qpath(o.target / "bin" / "Tiendas"));
    Table tiendas(db, QStringLiteral("TIENDAS"));
    tiendas.open();
    return tiendas.findKey({tienda});
}

// The example store's row as StoreAdmin's first start makes it (the central data
// module seeds it when the registry has no store 0), then marked usable: the rows
// StoreAdmin makes itself carry no TRADUCIDO, and the registry's lists (file control,
// the backups' registration) show only a store whose TRADUCIDO is above '0'. A store
// of this version is "2", as the new-store wizard writes it. A TRADUCIDO somebody set
// is left as it is.
void writeExampleStoreRow(const Options& o, Report& report) {
    const fs::path bin = o.target / "bin";
    if (!storeRowExists(o, 0))
        storeadmin::TdtmPrincipal seed(qpath(bin));
    Session session(QStringLiteral("mkinstall"));
    Database db(session, qpath(bin / "Tiendas"));
    Table tiendas(db, QStringLiteral("TIENDAS"));
    tiendas.open();
    if (!tiendas.findKey({0}) ||
        !tiendas.field(QStringLiteral("TRADUCIDO")).asString().trimmed().isEmpty())
        return;
    tiendas.edit();
    tiendas.setValue(QStringLiteral("TRADUCIDO"), QStringLiteral("2"));
    tiendas.post();
    report.lines.push_back("bin/Tiendas: the example store (0) listed as a store of this version");
}

// The design template of each of the demo's stores (the example store and the demo
// store), as the new-store wizard applies one: the template folder copied into the
// store's "Plantillas" folder, whose estilo.ini then names it, and CVE_PLANTILLA set.
// A store that has a template of its own already, or whose template the installation
// does not carry, is left alone; files already in the store's folder are kept.
void applyTemplates(const Options& o, Report& report) {
    const fs::path bin = o.target / "bin";
    Session session(QStringLiteral("mkinstall"));
    Database db(session, qpath(bin / "Tiendas"));
    Table tiendas(db, QStringLiteral("TIENDAS"));
    tiendas.open();
    for (const int tienda : {0, kDemoTienda}) {
        if (!tiendas.findKey({tienda}))
            continue;
        QString clave = tiendas.field(QStringLiteral("CVE_PLANTILLA")).asString().trimmed();
        if (clave.isEmpty())
            clave = QLatin1String(kDemoPlantilla);
        const fs::path plantilla = bin / "Plantillas" / clave.toStdString();
        const fs::path carpeta =
            fs::path(
                tiendas.field(QStringLiteral("DIR_LOCAL")).asString().trimmed().toStdString()) /
            "Plantillas";
        std::error_code ec;
        if (!fs::is_regular_file(plantilla / "estilo.ini", ec) ||
            fs::exists(carpeta / "estilo.ini", ec) || !fs::is_directory(carpeta.parent_path(), ec))
            continue;
        fs::create_directories(carpeta, ec);
        if (!ec)
            fs::copy(plantilla, carpeta,
                     fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
        if (ec)
            throw InstallError("cannot copy the template " + plantilla.string() + " into " +
                               carpeta.string() + ": " + ec.message());
        if (tiendas.field(QStringLiteral("CVE_PLANTILLA")).asString().trimmed() != clave) {
            tiendas.edit();
            tiendas.setValue(QStringLiteral("CVE_PLANTILLA"), clave);
            tiendas.post();
        }
        report.lines.push_back("store " + std::to_string(tienda) + ": design template " +
                               clave.toStdString());
    }
}

// A logo of the given size: the store's blue band with a shopping bag, drawn without
// text so that no font is needed here.
QImage drawLogo(int ancho, int alto) {
    QImage logo(ancho, alto, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor azul(31, 95, 159);
    p.fillRect(QRect(0, alto * 3 / 4, ancho, alto / 4), azul);
    const int lado = alto * 5 / 8;
    const QRect bolsa(alto / 8, alto / 16 + lado / 5, lado, lado * 4 / 5);
    p.setPen(Qt::NoPen);
    p.setBrush(azul);
    p.drawRoundedRect(bolsa, lado / 10, lado / 10);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(azul, std::max(2, lado / 14)));
    p.drawArc(QRect(bolsa.left() + lado / 4, alto / 16, lado / 2, lado * 2 / 5), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(153, 187, 221));
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRect(bolsa.right() + alto / 8, alto / 8 + i * alto / 6,
                         (ancho - bolsa.right() - alto / 4) * (3 - i) / 3, alto / 12));
    return logo;
}

// Whether two files hold the same bytes (false when either cannot be read).
bool mismoArchivo(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    return fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) && fa.size() == fb.size() &&
           fa.readAll() == fb.readAll();
}

void writeLogos(const Options& o, Report& report) {
    const fs::path bin = o.target / "bin";
    Session session(QStringLiteral("mkinstall"));
    Database db(session, qpath(bin / "Tiendas"));
    Table tiendas(db, QStringLiteral("TIENDAS"));
    tiendas.open();
    for (const int tienda : {0, kDemoTienda}) {
        if (!tiendas.findKey({tienda}))
            continue;
        QString nombre = tiendas.field(QStringLiteral("LOGOTIPO")).asString().trimmed();
        nombre = nombre.mid(nombre.lastIndexOf(u'/') + 1);
        if (nombre.isEmpty()) {
            nombre = QStringLiteral("LOGOTIPO.JPG");
            tiendas.edit();
            tiendas.setValue(QStringLiteral("LOGOTIPO"), nombre);
            tiendas.post();
        }
        const QString carpeta = sa::win::resolvedNoCase(
            tiendas.field(QStringLiteral("DIR_LOCAL")).asString().trimmed() +
            QStringLiteral("/Imagenes"));
        // A store whose logo is still the installation's default one (which every new
        // store gets) has none of its own yet: it gets one of its template's size.
        const QString existente = sa::win::resolvedNoCase(carpeta + u'/' + nombre);
        if (!QFileInfo(carpeta).isDir() ||
            (QFileInfo::exists(existente) &&
             !mismoArchivo(existente,
                           sa::win::resolvedNoCase(qpath(bin / "Imagenes") + u'/' + nombre))))
            continue;
        const sa::win::QtIniFile estilo(sa::win::resolvedNoCase(
            tiendas.field(QStringLiteral("DIR_LOCAL")).asString().trimmed() +
            QStringLiteral("/Plantillas/estilo.ini")));
        const int ancho =
            estilo.readInteger(QStringLiteral("Proporciones"), QStringLiteral("AnchoLogo"), 80);
        const int alto =
            estilo.readInteger(QStringLiteral("Proporciones"), QStringLiteral("AltoLogo"), 50);
        QSaveFile archivo(QFileInfo::exists(existente) ? existente : carpeta + u'/' + nombre);
        if (!archivo.open(QIODevice::WriteOnly) ||
            !drawLogo(std::max(ancho, 16), std::max(alto, 16)).save(&archivo, "JPG", 80) ||
            !archivo.commit())
            throw InstallError("cannot write the logo " + (carpeta + u'/' + nombre).toStdString());
        report.lines.push_back("store " + std::to_string(tienda) + ": logo Imagenes/" +
                               nombre.toStdString());
    }
}

// The transmission server of the stores the new-store wizard makes in the demo
// installation ([Configuracion] SERVIDOR of the settings beside the programs, which the
// creation writes into a new store's row and WebSync's first connection of the store
// reads): the demo's web store, so that their first transmission reaches it. A server
// somebody set is left as it is.
void writeServerSetting(const Options& o, Report& report) {
    storeadmin::StoreAdminIni ini(qpath(o.target / "bin"));
    const QString servidor = ini.Servidor(QString()).trimmed();
    if (!servidor.isEmpty() && servidor != u"0")
        return;
    ini.SetServidor(qpath(o.target / "web"));
    report.lines.push_back("bin/STOREADMIN.Ini: the stores the wizard makes transmit to web/");
}

// The default pictures in each of the demo's stores, as store creation copies them into
// a new store: a demo made before the installation carried them gets those it lacks.
void writePictures(const Options& o, Report& report) {
    Session session(QStringLiteral("mkinstall"));
    Database db(session, qpath(o.target / "bin" / "Tiendas"));
    Table tiendas(db, QStringLiteral("TIENDAS"));
    tiendas.open();
    for (const int tienda : {0, kDemoTienda}) {
        if (!tiendas.findKey({tienda}))
            continue;
        const fs::path carpeta =
            tiendas.field(QStringLiteral("DIR_LOCAL")).asString().trimmed().toStdString();
        if (const int copiadas = fillStorePictures(o, carpeta))
            report.lines.push_back("store " + std::to_string(tienda) + ": " +
                                   std::to_string(copiadas) + " default pictures in Imagenes");
    }
}

}  // namespace

void writeDemoStore(const Options& options, Report& report) {
    Options o = options;
    o.target = fs::absolute(o.target).lexically_normal();
    writeWebStore(o, report);
    writeExampleStoreRow(o, report);
    // After the example store's row, which StoreAdmin's seed makes with the setting's
    // server: the example store is never transmitted.
    writeServerSetting(o, report);
    installTemplates(o, report);
    const fs::path store = o.target / "bin" / "Tiendas" / ("Tienda" + std::to_string(kDemoTienda));
    if (!storeRowExists(o, kDemoTienda) && !fs::exists(store)) {
        const std::size_t antes = report.lines.size();
        createDemoStore(o, report);
        if (report.lines.size() == antes)
            report.lines.push_back(
                "created bin/Tiendas/Tienda1 (the demo store, made by the new-store wizard's "
                "creation over the ERP company 1, its inventory imported, linked to web/)");
    }
    applyTemplates(o, report);
    writeLogos(o, report);
    writePictures(o, report);
}

Report buildDemoInstallation(const Options& options) {
    Report report = buildInstallation(options);
    Report made;
    writeDemoStore(options, made);
    report.lines.insert(report.lines.end(), made.lines.begin(), made.lines.end());
    if (!made.lines.empty()) {
        // The installation was wiped (when asked) by the first build: this one only adds
        // to it, and must never wipe the store just made.
        Options again = options;
        again.fresh = false;
        for (auto& line : buildInstallation(again).lines)
            report.lines.push_back(std::move(line));
    }
    return report;
}

}  // namespace sa::install
