/*
 * Sets up a real installation on disk and edits its TIENDAS table directly, so tests can prepare
 * stores and read back what the shell wrote. The constructor must finish first, since it builds
 * the registry the other methods open. Each table helper makes its own Database and Table over the
 * shared session m_otra, so nothing but that session carries over between calls.
 */
#include "TiendaPrueba.h"

#include "ipc/Messages.h"
#include "mkinstall/Installation.h"

#include <QDate>
#include <QDir>

#include <cstdlib>

namespace fs = std::filesystem;
using namespace sa::tabledb;

namespace sa::storeadmin::prueba {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

std::int64_t FakeMainWindow::EnviaMensaje(std::uint32_t m, std::uint64_t w, std::int64_t l) {
    mensajes.push_back({true, m, w, l});
    if (m == WM_DIRECCION_TIENDA && m_dtm)
        m_dtm->DireccionWeb = QStringLiteral("http://tienda%1").arg(static_cast<std::int64_t>(w));
    return 0;
}

void FakeMainWindow::PublicaMensaje(std::uint32_t m, std::uint64_t w, std::int64_t l) {
    mensajes.push_back({false, m, w, l});
}

std::vector<Mensaje> FakeMainWindow::de(std::uint32_t numero) const {
    std::vector<Mensaje> r;
    for (const Mensaje& m : mensajes)
        if (m.numero == numero)
            r.push_back(m);
    return r;
}

Instalacion::Instalacion() {
    sa::install::buildInstallation(
        {inst.path(), sa::test::buildBinDir(), sa::install::defaultDataDir(), false});
    ::setenv("SA_REGISTRY", (inst / "registry").c_str(), 1);
}

void Instalacion::agregaTienda(int numero, const fs::path& carpeta,
                               const std::map<QString, QVariant>& campos, bool creaCarpeta) {
    if (creaCarpeta)
        fs::create_directories(carpeta);
    Database db(m_otra, q(registro));
    Table t(db, QStringLiteral("TIENDAS"));
    t.open();
    t.append();
    t.setValue(QStringLiteral("CVE_TIENDA"), numero);
    t.setValue(QStringLiteral("NOMBRE_TIENDA"), QStringLiteral("Tienda %1").arg(numero));
    t.setValue(QStringLiteral("DIR_LOCAL"), q(carpeta));
    t.setValue(QStringLiteral("FECHA_ALTA"), QDate(2024, 1, 5));
    t.setValue(QStringLiteral("TRADUCIDO"), QStringLiteral("2"));
    t.setValue(QStringLiteral("HABILITADA"), true);
    // The given fields go in after the defaults, so {HABILITADA, false} wins over the true set
    // above.
    for (const auto& [campo, v] : campos)
        t.setValue(campo, v);
    t.post();
}

fs::path Instalacion::agregaTiendaCompleta(int numero) {
    const fs::path carpeta = registro / ("Tienda" + std::to_string(numero));
    // Without an overwrite option the copy throws when the files are already there, so each number
    // can be used once per installation.
    fs::copy(registro / "TiendaEjemplo", carpeta, fs::copy_options::recursive);
    agregaTienda(numero, carpeta);
    return carpeta;
}

QVariant Instalacion::valor(int tienda, const QString& campo) {
    Database db(m_otra, q(registro));
    Table t(db, QStringLiteral("TIENDAS"));
    t.open();
    if (!t.findKey({tienda}))
        return {};
    return t.value(campo);
}

bool Instalacion::existeTienda(int tienda) {
    Database db(m_otra, q(registro));
    Table t(db, QStringLiteral("TIENDAS"));
    t.open();
    return t.findKey({tienda});
}

void Instalacion::cambia(int tienda, const QString& campo, const QVariant& v) {
    Database db(m_otra, q(registro));
    Table t(db, QStringLiteral("TIENDAS"));
    t.open();
    // A missing store is left alone without an error; existeTienda tells the two cases apart.
    if (!t.findKey({tienda}))
        return;
    t.edit();
    t.setValue(campo, v);
    t.post();
}

}  // namespace sa::storeadmin::prueba
