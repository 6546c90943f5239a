// The placeholder ERP interface object and the base reads that refuse (see
// InterfazVaro.h).
#include "sincronizador/InterfazVaro.h"

#include "error/Error.h"

namespace sa::erpsync {

namespace {
// [[noreturn]] tells the compiler that control never comes back, so the functions below that
// promise a value need no return statement.
[[noreturn]] void sinConexion() {
    throw sa::UserError("Error: no hay conexión con BD Varo");
}
}  // namespace

bool InterfazVaro::AbreDocumentos() {
    sinConexion();
}
std::optional<std::string> InterfazVaro::LeeDocumento(char, const QString&) {
    sinConexion();
}
double InterfazVaro::LeeSaldoCxC(const std::string&) {
    sinConexion();
}
bool InterfazVaro::VsDocto() {
    sinConexion();
}
bool InterfazVaro::AbreEntidad(short) {
    sinConexion();
}
std::optional<std::string> InterfazVaro::LeePorClave(const std::string&, std::size_t) {
    sinConexion();
}
std::string InterfazVaro::LeeObservacion(std::int32_t) {
    sinConexion();
}
bool InterfazVaro::EsMultialmacen() {
    sinConexion();
}
std::optional<double> InterfazVaro::ExistenciaAlmacen(const std::string&, short) {
    sinConexion();
}
// Throws instead of answering an empty set, which a caller would take as proof that the ERP holds
// none of the keys.
std::set<std::string> InterfazVaro::Claves(std::size_t) {
    sinConexion();
}
std::vector<std::string> InterfazVaro::Registros(std::size_t) {
    sinConexion();
}
bool InterfazVaro::LeeParametrosEmpresa(sa::tabledb::Table*) {
    sinConexion();
}

namespace {

// Overrides just the four pure virtual functions; the reads keep the base versions that throw, and
// the two Cierra functions stay harmless no-ops, so CierraEntidadAlSalir also works on it.
class InterfazPendiente : public InterfazVaro {
public:
    InterfazPendiente(int numEmpresa, const QString& dirBd, const QString& dirExe)
        : m_numEmpresa(numEmpresa), m_dirBd(dirBd), m_dirExe(dirExe) {}
    int NumEmpresa() const override { return m_numEmpresa; }
    const QString& DirBdVaro() const override { return m_dirBd; }
    const QString& DirExeVaro() const override { return m_dirExe; }
    bool Conectada() const override { return false; }

private:
    int m_numEmpresa;
    QString m_dirBd;
    QString m_dirExe;
};

}  // namespace

// Unlike the connecting factory, this one never refuses for lack of a connection: it succeeds, and
// the first read throws. Callers can tell beforehand by asking Conectada.
CreaInterfazVaro creaInterfazPendiente() {
    return [](int numEmpresa, const QString& dirBd, const QString& dirExe) {
        return std::make_unique<InterfazPendiente>(numEmpresa, dirBd, dirExe);
    };
}

}  // namespace sa::erpsync
