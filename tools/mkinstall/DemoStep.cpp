#include "mkinstall/DemoStep.h"

#include "contrasena/CodificaContrasena.h"
#include "dbcreate/BaseDatos.h"
#include "erpfixture/ErpFixture.h"
#include "mkinstall/TemplateStep.h"
#include "modelo/Paquete.h"
#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"
#include "webstore/Comando.h"
#include "webstore/WebStore.h"
#include "winqt/QtIniFile.h"
#include "winqt/QtPaths.h"

#include <QDate>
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

// A line "KEY:QUANTITY:PRICE" of a fixture product.
QString linea(std::size_t producto, int cantidad) {
    const erpfixture::Product& p = erpfixture::fixtureProducts().at(producto);
    return QStringLiteral("%1:%2:%3")
        .arg(QString::fromStdString(p.key))
        .arg(cantidad)
        .arg(p.price, 0, 'f', 2);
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

// The demo store's catalogue: one category holding the fixture company's products, so
// that the store can be transmitted and its web orders name products it sells, and
// the payment types of those orders.
void writeCatalogue(const fs::path& folder) {
    Session session(QStringLiteral("mkinstall"));
    Database db(session, qpath(folder));
    Transaction t(db);
    Table categorias(db, QStringLiteral("CATEGORIAS"));
    categorias.open();
    categorias.append();
    categorias.setValue(QStringLiteral("CVE_CATEGORIA"), 1);
    categorias.setValue(QStringLiteral("PADRE"), 0);
    categorias.setValue(QStringLiteral("NOMBRE"), QStringLiteral("Productos"));
    categorias.setValue(QStringLiteral("ORDEN"), 1);
    categorias.post();
    Table productos(db, QStringLiteral("PRODUCTOS"));
    productos.open();
    Table ubicaciones(db, QStringLiteral("CATRIAPROD"));
    ubicaciones.open();
    int orden = 0;
    for (const erpfixture::Product& p : erpfixture::fixtureProducts()) {
        const QString clave = QString::fromStdString(p.key);
        productos.append();
        productos.setValue(QStringLiteral("CVE_PRODUCTO"), clave);
        productos.setValue(QStringLiteral("DESCRIP_CORT"),
                           QString::fromLatin1(p.description.c_str()));
        productos.setValue(QStringLiteral("CVE_LINEA"), QString::fromStdString(p.line));
        productos.setValue(QStringLiteral("PRECIO"), p.price);
        productos.setValue(QStringLiteral("EXISTENCIA"), p.stock);
        productos.setValue(QStringLiteral("DISPO_ENLINEA"), true);
        productos.post();
        ubicaciones.append();
        ubicaciones.setValue(QStringLiteral("CVE_CATEGORIA"), 1);
        ubicaciones.setValue(QStringLiteral("CVE_PRODUCTO"), clave);
        ubicaciones.setValue(QStringLiteral("ORDEN"), ++orden);
        ubicaciones.post();
    }
    // The payment types the web orders name, each paid through the fixture company's
    // payment concept (10).
    Table tpagos(db, QStringLiteral("TPAGOS"));
    tpagos.open();
    const char* const tipos[] = {"Tarjeta de crédito", "Tarjeta de débito", "Depósito bancario"};
    int tipo = 0;
    for (const char* nombre : tipos) {
        tpagos.append();
        tpagos.setValue(QStringLiteral("CVE_TPAGO"), ++tipo);
        tpagos.setValue(QStringLiteral("TIPO_PAGO"), QString::fromUtf8(nombre));
        tpagos.setValue(QStringLiteral("HABILITADO"), true);
        tpagos.setValue(QStringLiteral("CVE_CXC"), 10);
        tpagos.post();
    }
    Table consecutivos(db, QStringLiteral("CONSECUTIVOS"));
    consecutivos.open();
    if (consecutivos.findKey({QStringLiteral("CATEGORIAS")})) {
        consecutivos.edit();
        consecutivos.setValue(QStringLiteral("CONSECUTIVO"), 1);
        consecutivos.post();
    }
    t.commit();
}

void writeStoreFolder(const Options& o, const fs::path& store) {
    const fs::path stores = store.parent_path();
    const fs::path work = aside(store);
    std::error_code ec;
    fs::remove_all(work, ec);
    try {
        for (const char* sub : {"Envio", "Plantillas", "Imagenes", "PaqEntrante"})
            fs::create_directories(work / sub);
        dbcreate::createDatabaseOf(qpath(stores), QStringLiteral("Ventas15Tiendas"), qpath(work));
        dbcreate::createDatabaseOf(qpath(stores), QStringLiteral("WEBEnviar"),
                                   qpath(work / "Envio"));
        const fs::path package = o.target / "bin" / "TModelo.pqt";
        if (fs::exists(package)) {
            Session session(QStringLiteral("mkinstall"));
            modelo::TPaquete(qpath(package)).Desempaca(qpath(work), session);
        }
        writeCatalogue(work);
        fs::rename(work, store);
    } catch (const std::exception& e) {
        fs::remove_all(work, ec);
        throw InstallError("cannot build the demo store: " + std::string(e.what()));
    }
}

// The store's registry row and the next store number, in one transaction.
void writeStoreRow(const Options& o, const fs::path& store) {
    Session session(QStringLiteral("mkinstall"));
    Database db(session, qpath(o.target / "bin" / "Tiendas"));
    Transaction t(db);
    Table tiendas(db, QStringLiteral("TIENDAS"));
    tiendas.open();
    tiendas.append();
    const QString web = qpath(o.target / "web");
    auto pon = [&](const char* campo, const QVariant& valor) {
        tiendas.setValue(QString::fromLatin1(campo), valor);
    };
    pon("CVE_TIENDA", kDemoTienda);
    pon("NOMBRE_TIENDA", QStringLiteral("Tienda Demo, S.A. de C.V."));
    pon("DESCRIP_LAR", QStringLiteral("Tienda de demostración con pedidos web en espera"));
    pon("DIR_LOCAL", qpath(store));
    pon("FECHA_ALTA", QDate::currentDate());
    pon("TRADUCIDO", QStringLiteral("2"));
    pon("HABILITADA", true);
    pon("CVE_MONEDA", QStringLiteral("1"));
    pon("CVE_PAIS", 484);
    pon("OTRO_PAIS", QStringLiteral("México"));
    pon("CVE_GIRO", QStringLiteral("004x000x000x0000"));
    pon("OTRO_GIRO", QStringLiteral("Comercios y comercializadoras"));
    pon("CORREO", QStringLiteral("demo@example.com"));
    pon("BUSQXPROD", true);
    pon("BUSQXGIRO", true);
    pon("ENVIO_PLANTILLAS", false);
    pon("TEXTO_BODY", QStringLiteral("Body.html"));
    pon("TEXTO_CONFIRM", QStringLiteral("ConfirmTexto.html"));
    // The transmission: a connected store of the simulated web store.
    pon("CVE_ASOCIADO", QLatin1String(kDemoAfiliado));
    pon("CONTRASENA", storeadmin::CodificaContrasena(QLatin1String(kDemoContrasena),
                                                     storeadmin::ModoContrasena::Codifica));
    pon("SERVCOMM", web);
    pon("PUERTO", webstore::kPuertoConectado);
    pon("DIR_VIRTUAL", QLatin1String(kDemoAfiliado));
    pon("SERVIDOR", web + u'/' + QLatin1String(kDemoAfiliado));
    // The ERP: company 1 of the fixture ERP (ErpStep.h).
    pon("NUM_EMPRESA", 1);
    pon("DIR_EXEVARO", qpath(o.target / "erp") + u'/');
    pon("DIR_BDVARO", qpath(o.target / "erp" / "datos01") + u'/');
    pon("VERSIONVARO", QStringLiteral("30"));
    tiendas.post();

    Table control(db, QStringLiteral("CONTROL"));
    control.open();
    if (control.isEmpty()) {
        control.append();
        control.setValue(QStringLiteral("CONTROLTIENDA"), kDemoTienda + 1);
        control.post();
    } else {
        control.first();
        if (control.field(QStringLiteral("CONTROLTIENDA")).asInteger() <= kDemoTienda) {
            control.edit();
            control.setValue(QStringLiteral("CONTROLTIENDA"), kDemoTienda + 1);
            control.post();
        }
    }
    t.commit();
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
        if (!QFileInfo(carpeta).isDir() ||
            QFileInfo::exists(sa::win::resolvedNoCase(carpeta + u'/' + nombre)))
            continue;
        const sa::win::QtIniFile estilo(sa::win::resolvedNoCase(
            tiendas.field(QStringLiteral("DIR_LOCAL")).asString().trimmed() +
            QStringLiteral("/Plantillas/estilo.ini")));
        const int ancho =
            estilo.readInteger(QStringLiteral("Proporciones"), QStringLiteral("AnchoLogo"), 80);
        const int alto =
            estilo.readInteger(QStringLiteral("Proporciones"), QStringLiteral("AltoLogo"), 50);
        QSaveFile archivo(carpeta + u'/' + nombre);
        if (!archivo.open(QIODevice::WriteOnly) ||
            !drawLogo(std::max(ancho, 16), std::max(alto, 16)).save(&archivo, "JPG", 80) ||
            !archivo.commit())
            throw InstallError("cannot write the logo " + (carpeta + u'/' + nombre).toStdString());
        report.lines.push_back("store " + std::to_string(tienda) + ": logo Imagenes/" +
                               nombre.toStdString());
    }
}

}  // namespace

void writeDemoStore(const Options& options, Report& report) {
    Options o = options;
    o.target = fs::absolute(o.target).lexically_normal();
    writeWebStore(o, report);
    writeExampleStoreRow(o, report);
    installTemplates(o, report);
    const fs::path store = o.target / "bin" / "Tiendas" / ("Tienda" + std::to_string(kDemoTienda));
    if (!storeRowExists(o, kDemoTienda) && !fs::exists(store)) {
        writeStoreFolder(o, store);
        writeStoreRow(o, store);
        report.lines.push_back(
            "created bin/Tiendas/Tienda1 (the demo store, linked to web/ and "
            "to the ERP company 1)");
    }
    applyTemplates(o, report);
    writeLogos(o, report);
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
