// The transmission package and the web store's rows (webstore/WebStore.h,
// webstore/Bloque.h, websynclib's package file): the input is a package file as the
// store sends it (its rows, then the separator line and its change-log marks). The rows
// are published on a simulated web store and taken into its catalogue, which reads
// them back from the published file; the marks are read as the sender clears its
// change log; the whole is also read as a reply block and as encoded fields.
#include "FuzzSupport.h"

#include "webstore/Bloque.h"
#include "webstore/WebStore.h"
#include "websynclib/Comun.h"

using namespace sa::webstore;

namespace {

const QString kClave = QStringLiteral("fuzz");

WebStore& web() {
    static const QString carpeta = [] {
        const QString folder = QString::fromStdString(sa::fuzz::freshFolder("web").string());
        WebStore::crea(folder);
        WebStore(folder).altaAfiliado(kClave, QStringLiteral("clave123"), Bloque());
        return folder;
    }();
    static WebStore tienda(carpeta);
    return tienda;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString texto = QString::fromUtf8(bytes);
    (void)Bloque::parse(texto).text();
    (void)Bloque::parseEncoded(texto).encoded();
    // The package file: rows, then a line of the separator, then the marks.
    static const QByteArray separador("#marcas\r\n");
    const qsizetype corte = bytes.indexOf(separador);
    const QByteArray filas = corte < 0 ? bytes : bytes.left(corte);
    if (corte >= 0)
        (void)sa::websynclib::leeMarcas(QString::fromUtf8(bytes.mid(corte + separador.size())));
    try {
        web().publicaTexto(kClave, filas, true);
        (void)web().renglonesCatalogo(kClave);
        (void)web().catalogo(kClave, QStringLiteral("PRODUCTOS"), QStringLiteral("P1"));
    } catch (const sa::Error&) {
    }
    return 0;
}
