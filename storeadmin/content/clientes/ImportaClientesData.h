#pragma once
// ImportaClientesData: the customer import from the ERP without its window: the
// choices and filters remembered in STOREADMIN.Ini, the per-record step that the
// process dialog drives, and the replacement of the store's price policies by the
// ERP's.
//
// The run. Prepara opens the ERP's customers (entity 3) on the ERP cursor; each Paso
// reads the current record, appends it to CLIENTES when it passes the filters and the
// store does not have its key yet, and moves to the next record. A customer added
// comes with its phonetic keys (CLIEFON) and its '+' entry in BCLIENTES, and, when
// asked, its ERP observation text, all in one transaction: a customer is added whole
// or not at all. Existing customers are never touched, so a second run over the same
// records adds nothing and logs nothing.
//
// The filters. Unless "all" is chosen, a record passes when its key (5 bytes) is not
// below a non-blank "from" key and not above a non-blank "to" key (byte comparison of
// the 5-character texts, keys laid out "%-5.5s"), its status is 'A' for status 1 and
// 'S' for status 2, its classification matches the trimmed mask ('?' any character)
// and its trimmed seller key equals the trimmed seller given.
//
// The policies. ImportaPoliticas reads every ERP policy (entity 7) first; only when
// the whole file was read (as many records as the file counts) does it replace the
// rows of POLITICAS, in one transaction with the policies' log mark. A read that
// fails midway leaves the store's policies as they were. ErpSync is told the store
// is closed for the while (WM_TIENDA_CERRADA, then WM_TIENDA_ABIERTA), so that it
// leaves the table alone.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sa::tabledb {
class Database;
class Table;
}  // namespace sa::tabledb

namespace sa::changelog {
class TdtmBitacora;
}

namespace sa::storeadmin {

class CursorVaro;

// The fields of the ERP customer record (580 bytes) that the filters read.
namespace clientevaro {
inline constexpr std::size_t kClave = 0, kLargoClave = 5;
inline constexpr std::size_t kEstatus = 5;
inline constexpr std::size_t kNombre = 6, kLargoNombre = 60;
inline constexpr std::size_t kClasificacion = 225, kLargoClasificacion = 5;
inline constexpr std::size_t kVendedor = 235, kLargoVendedor = 5;
inline constexpr std::size_t kObservacion = 268;
}  // namespace clientevaro

namespace importaclientes {
inline constexpr const char* kImportando = "Importando clientes";
inline constexpr const char* kSinRegistros = "No hay registros para importar";
inline constexpr const char* kImportados = "Clientes importados a Mercalo Comercio Electrónico";
inline constexpr const char* kRangoIncorrecto =
    "El rango de claves de clientes es incorrecto.\r\nFavor de verificarlo.";
inline constexpr const char* kPoliticasOcupadas =
    "La importación de políticas no se puede realizar, \rpues otro proceso o usuario está "
    "leyendo\rel archivo de políticas, debe sincronizar mas tarde";
}  // namespace importaclientes

// What the window shows and the run uses.
struct OpcionesImportacion {
    bool todos = false;
    bool observaciones = false;
    bool politicas = false;
    QString desde, hasta;  // key range (either may be blank)
    int status = 0;        // 0 all, 1 active, 2 suspended
    QString clasificacion;
    QString vendedor;
    bool operator==(const OpcionesImportacion&) const = default;
};

// The filters as the step compares them.
struct FiltrosImportacion {
    bool todos = false;
    std::string desde, hasta;  // 5 bytes each, or empty for no limit
    int status = 0;
    std::string clasificacion;  // trimmed mask
    std::string vendedor;       // trimmed seller key
};

// A key box left: a non-blank text shorter than 5 characters is padded on the left.
QString RellenaClave(const QString& texto);
// False when both keys are given and "from" is greater than "to" (upper-cased,
// ordinal comparison).
bool RangoCorrecto(const QString& desde, const QString& hasta);
FiltrosImportacion Filtros(const OpcionesImportacion& opciones);
// Whether a customer record passes the filters.
bool Pasa(const char* registro, const FiltrosImportacion& filtros);

// What the process dialog is set to.
struct Preparacion {
    int primero = 1;
    int ultimo = 1;
    QString texto;
};

class ImportaClientesData {
public:
    // `carpetaPrograma`: StoreAdmin's folder (STOREADMIN.Ini); `dirExeVaro`: the ERP
    // program folder of the store (TIENDAS.DIR_EXEVARO); `avisaErpSync` posts a
    // message to ErpSync when it runs.
    ImportaClientesData(sa::tabledb::Database& tienda, CursorVaro& cursor, QString carpetaPrograma,
                        QString dirExeVaro, std::function<void(std::uint32_t)> avisaErpSync);
    ~ImportaClientesData();
    ImportaClientesData(const ImportaClientesData&) = delete;
    ImportaClientesData& operator=(const ImportaClientesData&) = delete;

    // The choices of STOREADMIN.Ini; the filters only when "all" is off and they were
    // saved for the ERP program folder in use. Errors leave the defaults.
    OpcionesImportacion CargaOpciones() const;
    // Saves the choices, and the filters when "all" is off. Errors are ignored.
    void GuardaOpciones(const OpcionesImportacion& opciones) const;

    // Starts a run with these choices: opens the ERP's customers and the store's
    // tables. Errors of the ERP or of the store are thrown.
    Preparacion Prepara(const OpcionesImportacion& opciones);
    // One record (the process callback): the counter moves to the next record, or to
    // the last step with `cancelar` set at the file's end or after Cancela. A file
    // that ends before as many records as it counts throws (the link lost the ERP).
    void Paso(int& contador, bool& cancelar);
    // The user's cancel request, seen by the next Paso.
    void Cancela() { m_cancelado = true; }
    // The text the dialog shows after the last step.
    const QString& Texto() const { return m_texto; }
    // Customers added by this run.
    int Importados() const { return m_importados; }
    // What the run did, for the user once it ended: how many customers it added, or why
    // it added none (no customer in the ERP, none passing the filters, all of them in
    // the store already), and whether it was cancelled.
    QString Resumen() const;
    // Replaces the store's policies by the ERP's (see above): true when replaced; false
    // when another station held the table (said through the message service). Errors
    // of the ERP are thrown, the old policies kept.
    bool ImportaPoliticas();
    // Ends the run: closes the ERP cursor and the store's tables.
    void Termina();

private:
    bool agrega(const std::string& registro);

    sa::tabledb::Database& m_tienda;
    CursorVaro& m_cursor;
    QString m_carpetaPrograma;
    QString m_dirExeVaro;
    std::function<void(std::uint32_t)> m_avisaErpSync;
    std::unique_ptr<sa::tabledb::Table> m_clientes;
    std::unique_ptr<sa::changelog::TdtmBitacora> m_bitacora;
    FiltrosImportacion m_filtros;
    bool m_observaciones = false;
    bool m_sinCorreo = false;
    bool m_cancelado = false;
    int m_ultimo = 1;
    int m_importados = 0;
    int m_aceptados = 0;
    int m_leidos = 0;
    int m_total = 0;
    QString m_texto;
};

}  // namespace sa::storeadmin
