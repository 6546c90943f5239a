#pragma once
// An installation for the shell's tests: built by mkinstall in a temporary folder,
// its registry hives in use (SA_REGISTRY), with stores added to the stores registry
// the way another station would add them, and a main window that records what it is
// told.

#include "principal/MPrincipal.h"
#include "tabledb/TableDb.h"
#include "testsupport/TestSupport.h"

#include <QString>
#include <QVariant>

#include <filesystem>
#include <map>
#include <vector>

namespace sa::storeadmin::prueba {

struct Mensaje {
    bool enviado;
    std::uint32_t numero;
    std::uint64_t wParam;
    std::int64_t lParam;
    bool operator==(const Mensaje&) const = default;
};

// A main window that records the messages and answers WM_DIRECCION_TIENDA with the
// address "http://tienda<n>".
class FakeMainWindow : public MainWindowLink {
public:
    explicit FakeMainWindow(TdtmPrincipal*& dtm) : m_dtm(dtm) {}
    std::int64_t EnviaMensaje(std::uint32_t m, std::uint64_t w, std::int64_t l) override;
    void PublicaMensaje(std::uint32_t m, std::uint64_t w, std::int64_t l) override;
    void PonTitulo(const QString& t) override { titulo = t; }
    // The messages of one number.
    std::vector<Mensaje> de(std::uint32_t numero) const;
    std::vector<Mensaje> mensajes;
    QString titulo;

private:
    TdtmPrincipal*& m_dtm;
};

class Instalacion {
public:
    Instalacion();
    sa::test::TempDir inst{"inst"};
    const std::filesystem::path bin = inst / "bin";
    const std::filesystem::path registro = inst / "bin/Tiendas";
    QString carpetaPrograma() const { return QString::fromStdString(bin.string()); }

    // A TIENDAS row (number, name "Tienda <n>", DIR_LOCAL `carpeta`, today's date) with
    // the fields given; `carpeta` is created unless `creaCarpeta` is false.
    void agregaTienda(int numero, const std::filesystem::path& carpeta,
                      const std::map<QString, QVariant>& campos = {}, bool creaCarpeta = true);
    // A store that can be opened: a copy of the example store's folder.
    std::filesystem::path agregaTiendaCompleta(int numero);
    QVariant valor(int tienda, const QString& campo);
    bool existeTienda(int tienda);
    void cambia(int tienda, const QString& campo, const QVariant& valor);

private:
    sa::tabledb::Session m_otra{QStringLiteral("OtraEstacion")};
};

QString q(const std::filesystem::path& p);

}  // namespace sa::storeadmin::prueba
