#pragma once
// TDatosXDemanda: the rows of the on-demand catalogue, read from an ERP entity a page
// at a time through the ERP cursor (CursorVaro), so that a large ERP file is never
// read whole.
//
// Layout. The kept rows (key, description) in file order: at most kMaximo (200) of
// them, a page being kPagina + 1 (101) rows added at either end. Reading forwards
// appends and, when the list is full, drops the first row; reading backwards inserts
// at the front and drops the last. The remembered row (FilaRecordada) is the grid row
// the user stands on; it moves up with every row dropped at the front, so it keeps
// naming the same record. Seleccion is the row the grid selects after an operation.
//
// Row contents by entity (offsets into the record): customers (3) and sellers (6) a
// 5-byte key at 0 and a description of 60 / 30 at 6; products (4) a 16-byte key at 0
// and 40 at 17, a product without a stock record in the warehouse given being
// skipped; concepts (10) the number in the first byte as decimal text and 17 at 1.
// Texts are Windows-1252 in the record; the key bytes are kept as they are, for the
// searches, and shown as UTF-8; descriptions lose their trailing blanks.
//
// Invariants. Positioning by key, paging and Home/End are used only on keyed entities
// (all but 7 to 10); other entities are read from the first record forwards or the
// last backwards. Errors of the cursor reach the caller; the list then holds what was
// read before the failure.

#include <QString>

#include <deque>
#include <optional>
#include <string>

namespace sa::storeadmin {

class CursorVaro;

struct FilaCatalogo {
    std::string claveVaro;  // the key's bytes as the ERP index holds them
    QString clave;          // the same, as shown and put into the box
    QString descripcion;
    bool operator==(const FilaCatalogo&) const = default;
};

namespace ayudaxdemanda {
inline constexpr const char* kErrorUltimo = "error al leer el último";
}

class TDatosXDemanda {
public:
    static constexpr int kPagina = 100;
    static constexpr int kFactor = 2;
    static constexpr int kMaximo = kPagina * kFactor;

    // `almacen` non-zero: the product catalogue lists only products stocked there.
    TDatosXDemanda(CursorVaro& cursor, short entidad, short almacen = 0);

    const std::deque<FilaCatalogo>& Filas() const { return m_filas; }
    short Entidad() const { return m_entidad; }
    int FilaRecordada() const { return m_fila; }
    void PonFilaRecordada(int fila) { m_fila = fila; }
    // The row to select after the last operation (-1: none).
    int Seleccion() const { return m_seleccion; }

    // The typed key laid out as the entity's index expects (Windows-1252 bytes).
    static std::string FormateaClave(short entidad, const QString& texto);
    // The row of a record, or nothing when it is to be skipped.
    std::optional<FilaCatalogo> FilaDe(const char* registro);

    // Fills the list at the typed key (the file's first record when there is no
    // record with that key), with the page before it too when the key is near the
    // file's end.
    void Posiciona(const QString& texto);
    // Reads up to a page forwards / backwards: from the record with key `clave`
    // (keyed entities; otherwise from the first / last record), or from the current
    // record when no key is given. Answers the number of rows added.
    int CargaSiguientes(const std::optional<std::string>& clave);
    int CargaAnteriores(const std::optional<std::string>& clave);
    // Down on the last row / Up on the first row: the page after the last row / before
    // the first one. Answers the rows added (0 at the file's end / start).
    int PaginaSiguiente();
    int PaginaAnterior();
    // Home / End: the list starts again at the first / ends at the last record.
    void Inicio();
    void Fin();

private:
    void agregaAlFinal(FilaCatalogo fila);
    void agregaAlPrincipio(FilaCatalogo fila);

    CursorVaro& m_cursor;
    short m_entidad;
    short m_almacen;
    std::deque<FilaCatalogo> m_filas;
    int m_fila = 0;
    int m_seleccion = -1;
};

}  // namespace sa::storeadmin
