#pragma once
// The ERP interface object as ErpSync holds it while a store is open: made from the
// store row's company number and ERP folders when the store opens (or when a run
// starts), destroyed (which disconnects) when the run ends or the store closes.
//
// The program's factory (creaInterfazErp, InterfazErp.h) puts StoreAdmin's ERP
// interface object TInterfaz behind this interface; creaInterfazPendiente makes a
// placeholder that keeps the three values and has not connected (tests of the window
// use it). A factory that refuses throws; the opening then fails without a message,
// as a refused connection does.
//
// The sales-document operations are what the orders set reads. Their contract keeps
// a missing document apart from a failed read: an empty answer means the ERP
// definitely has no such document; any failure to read throws, so that the caller
// never takes a read error for "not in the ERP". The base versions throw "Error: no
// hay conexión con BD Varo" (an object that has not connected reads nothing).
// Used from one thread at a time: the window's, or the worker's during a run.

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sa::tabledb {
class Table;
}

namespace sa::erpsync {

// Length of a sales-document header as the ERP link hands it out.
inline constexpr std::size_t kLargoDocumento = 260;

class InterfazVaro {
public:
    virtual ~InterfazVaro() = default;
    virtual int NumEmpresa() const = 0;
    virtual const QString& DirBdVaro() const = 0;
    virtual const QString& DirExeVaro() const = 0;
    // Whether the object has connected to the ERP.
    virtual bool Conectada() const = 0;

    // Opens the cursor on the sales documents; true when the file holds records.
    virtual bool AbreDocumentos();
    virtual void CierraDocumentos() {}
    // The header (kLargoDocumento bytes) of the sales document with this type letter
    // and number (the number as the ERP writes it, padded on the right to 7); empty
    // when there is no such document.
    virtual std::optional<std::string> LeeDocumento(char tipo, const QString& numero);
    // The receivable payments of the invoices that came from the order whose header
    // is given (operation 18): their amounts added, 0 when there are none.
    virtual double LeeSaldoCxC(const std::string& pedido);
    // The ERP link's vs_docto: receivables are kept by document.
    virtual bool VsDocto();

    // The catalogue reads of the other sets, on one cursor at a time (opening another
    // entity closes the documents' cursor). AbreEntidad answers whether the entity's
    // file holds records.
    virtual bool AbreEntidad(short entidad);
    virtual void CierraEntidad() {}
    // The record (`largo` bytes) whose key is `clave` (laid out as the index expects);
    // empty when the index does not hold the key. A failed read throws. An empty
    // answer is not yet a definite "not in the ERP": a damaged index also fails to
    // find keys, which only a complete walk of the file (Claves) tells apart.
    virtual std::optional<std::string> LeePorClave(const std::string& clave, std::size_t largo);
    // Observation `numero` of the record read last (1252 bytes; empty when none).
    virtual std::string LeeObservacion(std::int32_t numero);
    // Whether the company keeps its stock per warehouse (the ERP link's MultiAlmacen).
    virtual bool EsMultialmacen();
    // The product's stock in the warehouse; empty when the warehouse has no stock
    // record of it. Throws "Desactivaron parámetro de multialmacén en Varo" when the
    // company keeps one warehouse.
    virtual std::optional<double> ExistenciaAlmacen(const std::string& clave, short almacen);
    // The first `largo` bytes of every record of the open entity, from a walk of the
    // whole file. Throws unless the walk saw as many records as the file counts, so a
    // key missing from the answer is definitely not in the ERP.
    virtual std::set<std::string> Claves(std::size_t largo);
    // Every record (`largo` bytes) of the open entity in file order, from a walk of
    // the whole file; empty when the file holds no records. Throws unless the walk
    // saw as many records as the file counts: a record missing from the answer is
    // definitely not in the ERP.
    virtual std::vector<std::string> Registros(std::size_t largo);

    // The company's four tax names into STOREADMIN.Ini [IMPUESTOS] DESC_IMP1..4 and,
    // given a table, into BUFFER1 of its first four rows; false when the ERP link
    // cannot hand out the company's parameters.
    virtual bool LeeParametrosEmpresa(sa::tabledb::Table* tabla);
};

// Closes the open entity's cursor when it goes out of scope; a failure to close is
// not the caller's failure.
class CierraEntidadAlSalir {
public:
    explicit CierraEntidadAlSalir(InterfazVaro& erp) : m_erp(erp) {}
    ~CierraEntidadAlSalir() {
        try {
            m_erp.CierraEntidad();
        } catch (const std::exception&) {
        }
    }
    CierraEntidadAlSalir(const CierraEntidadAlSalir&) = delete;
    CierraEntidadAlSalir& operator=(const CierraEntidadAlSalir&) = delete;

private:
    InterfazVaro& m_erp;
};

using CreaInterfazVaro = std::function<std::unique_ptr<InterfazVaro>(
    int numEmpresa, const QString& dirBdVaro, const QString& dirExeVaro)>;

// The placeholder's factory (see above).
CreaInterfazVaro creaInterfazPendiente();

}  // namespace sa::erpsync
