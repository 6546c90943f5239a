// ErpSync's ERP interface object over TInterfaz (see InterfazErp.h).
#include "sincronizador/InterfazErp.h"

#include "error/Error.h"
#include "interfaz/Interfaz.h"

#include <algorithm>
#include <cstring>

namespace sa::erpsync {

namespace {

using sa::storeadmin::InterfazError;
using sa::storeadmin::TInterfaz;

constexpr short kDocumentosVenta = 1;
// Error number of operation 18 when the invoice has no movement beyond its charge.
constexpr std::int32_t kSinMovimientos = 103;

// One TInterfaz serves both the documents and the catalogues, and its selected file is shared
// state. Each open therefore closes the other kind first, and at most one of `m_abierto` and
// `m_entidadAbierta` is true.
class InterfazErp : public InterfazVaro {
public:
    InterfazErp(int numEmpresa, const QString& dirBd, const QString& dirExe,
                const std::filesystem::path& ini)
        : m_numEmpresa(numEmpresa), m_dirBd(dirBd), m_dirExe(dirExe) {
        m_erp = std::make_unique<TInterfaz>(static_cast<short>(numEmpresa), dirExe.toStdString(),
                                            dirBd.toStdString(), ini);
        // Construction alone does not prove a connection. Throwing here destroys `m_erp` as an
        // already built member, but ~InterfazErp does not run.
        if (!m_erp->Conectado())
            throw InterfazError(sa::storeadmin::interfaz::kSinConexion);
    }
    int NumEmpresa() const override { return m_numEmpresa; }
    const QString& DirBdVaro() const override { return m_dirBd; }
    const QString& DirExeVaro() const override { return m_dirExe; }
    bool Conectada() const override { return m_erp->Conectado(); }

    bool AbreDocumentos() override {
        CierraEntidad();
        m_erp->setArchivo(kDocumentosVenta);
        // False means the file holds no records; the flag then stays false and no close is sent
        // for it.
        m_abierto = m_erp->AbreArchivo();
        return m_abierto;
    }
    void CierraDocumentos() override {
        if (m_abierto)
            m_erp->CierraArchivo();
        m_abierto = false;
    }

    // Opens the documents on demand, which closes any catalogue entity open at that moment; a
    // caller in the middle of a catalogue must reopen it afterwards.
    std::optional<std::string> LeeDocumento(char tipo, const QString& numero) override {
        if (!m_abierto)
            AbreDocumentos();
        if (!m_abierto)
            return std::nullopt;  // the ERP holds no sales document at all
        // The key has a fixed width of 8 bytes, the type and 7 characters: type 'F' with number
        // "A12" gives "FA12" and four spaces. A longer number is cut to its first 7 characters.
        QByteArray numeroErp = numero.toLatin1().left(7);
        numeroErp.append(7 - numeroErp.size(), ' ');
        std::string clave(1, tipo);
        clave.append(numeroErp.constData(), 7);
        if (!m_erp->PosicionaClave(clave))
            return std::nullopt;
        // The explicit length copies embedded zero bytes too, since the record is binary and not a
        // C string.
        return std::string(m_erp->LeeRegistro(), kLargoDocumento);
    }

    double LeeSaldoCxC(const std::string& pedido) override {
        // The link reads the order's number and customer from the image and writes
        // nothing into it; it gets a copy of its own all the same.
        std::string imagen = pedido;
        // Guarantees the link a buffer of exactly kLargoDocumento bytes: a shorter header is
        // filled with zeros, a longer one cut.
        imagen.resize(kLargoDocumento, '\0');
        void* movimientos = nullptr;
        double importe = 0;
        if (!m_erp->LeeSaldoCxC(imagen.data(), movimientos, importe)) {
            // This one error number means that nothing has been paid, so the balance is 0; any
            // other must throw, or a failed read would pass for an unpaid order.
            if (m_erp->UltimoError() == kSinMovimientos)
                return 0;
            throw InterfazError("Error al leer las cuentas por cobrar de Varo");
        }
        return importe;
    }

    bool VsDocto() override { return m_erp->VsDocto(); }

    // Must come before LeePorClave, Claves or Registros, which answer empty while no entity is
    // open.
    bool AbreEntidad(short entidad) override {
        CierraDocumentos();
        CierraEntidad();
        m_erp->setArchivo(entidad);
        m_entidadAbierta = m_erp->AbreArchivo();
        return m_entidadAbierta;
    }
    void CierraEntidad() override {
        if (m_entidadAbierta)
            m_erp->CierraArchivo();
        m_entidadAbierta = false;
    }

    std::optional<std::string> LeePorClave(const std::string& clave, std::size_t largo) override {
        if (!m_entidadAbierta)
            return std::nullopt;
        if (!m_erp->PosicionaClave(clave))
            return std::nullopt;
        return std::string(m_erp->LeeRegistro(), largo);
    }

    std::string LeeObservacion(std::int32_t numero) override {
        // The number is set first because LeeObservaciones takes no argument and works on the
        // record the object read last.
        m_erp->setNumObservacion(numero);
        const char* texto = m_erp->LeeObservaciones();
        return texto != nullptr ? std::string(texto) : std::string();
    }

    bool EsMultialmacen() override { return m_erp->EsMultialmacen(); }

    std::optional<double> ExistenciaAlmacen(const std::string& clave, short almacen) override {
        double existencia = 0;
        if (!m_erp->LeeExistenciaAlmacen(clave, almacen, &existencia))
            return std::nullopt;
        return existencia;
    }

    // Relies on Registros for the complete walk and its count check. Records sharing their first
    // `largo` bytes merge into one entry, so the set can be smaller than the file.
    std::set<std::string> Claves(std::size_t largo) override {
        std::set<std::string> claves;
        for (std::string& registro : Registros(largo))
            claves.insert(std::move(registro));
        return claves;
    }

    std::vector<std::string> Registros(std::size_t largo) override {
        std::vector<std::string> registros;
        if (!m_entidadAbierta)
            return registros;  // the file holds no records
        const std::int32_t cuenta = m_erp->CuentaRegistros();
        // A negative count would turn into a huge size when cast, so it reserves 0 here and is
        // refused by the comparison after the walk.
        registros.reserve(static_cast<std::size_t>(std::max<std::int32_t>(cuenta, 0)));
        m_erp->Primero();
        // The first record is read before Siguiente is asked, which is sound because the entity
        // counts as open only when it holds records.
        do {
            registros.emplace_back(m_erp->LeeRegistro(), largo);
        } while (m_erp->Siguiente());
        // With a count of 120 and a walk that ends after 118, returning the list would make two
        // existing records look deleted from the ERP; the whole answer is refused instead.
        if (registros.size() != static_cast<std::size_t>(cuenta))
            throw sa::Error("the walk of the ERP file saw fewer records than the file counts");
        return registros;
    }

    bool LeeParametrosEmpresa(sa::tabledb::Table* tabla) override {
        return m_erp->LeeParametrosEmpresa(tabla);
    }

    // Closes the cursor while `m_erp` still exists, as members are destroyed after this body. An
    // exception leaving a destructor would end the process, so a failed close is swallowed.
    ~InterfazErp() override {
        try {
            CierraEntidad();
            CierraDocumentos();
        } catch (const std::exception&) {
        }
    }

private:
    int m_numEmpresa;
    QString m_dirBd;
    QString m_dirExe;
    std::unique_ptr<TInterfaz> m_erp;
    bool m_abierto = false;
    bool m_entidadAbierta = false;
};

}  // namespace

// The path is captured by value, so the factory can be kept and called long after the argument is
// gone. Each call makes a new object with its own TInterfaz.
CreaInterfazVaro creaInterfazErp(const std::filesystem::path& storeAdminIni) {
    return [storeAdminIni](int numEmpresa, const QString& dirBd, const QString& dirExe) {
        return std::unique_ptr<InterfazVaro>(
            std::make_unique<InterfazErp>(numEmpresa, dirBd, dirExe, storeAdminIni));
    };
}

}  // namespace sa::erpsync
