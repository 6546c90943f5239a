#pragma once
// ActInve: the stock and sales figures that one line of an invoice moves (the invoice
// writer, GrabaFACTVaro.h).
//
// A plain line takes its quantity (double at 25) out of its product's stock (179) and,
// when the company works with several warehouses, out of the stock of the line's
// warehouse (byte 112; the warehouse stock record's double at 28, found by
// "%16.16s%c" of product key and warehouse in index 9), so that a product's stock
// stays the sum of its warehouses'. A kit line ('K' at 138) takes component quantity
// (56) x line quantity out of each component product and its warehouse stock instead.
// The line's product then records the sale: last-sale date (168) := the invoice's date
// (28), units sold (203) += quantity, amount sold (211) += price (41) x quantity x
// (1 - d1/100)(1 - d2/100)(1 - d3/100) with the line's discounts (floats at 65, 69, 73).
//
// Nothing is written here: each change is laid out through the writer
// (CambiosFactura), which works it out from the value it reads under the file's
// reservation and makes it with the invoice's other changes once the invoice counts
// (RedoRecord.h). The writer holds the product file's reservation before the first
// line, then the warehouse stock file's, in the order every writer takes them.

#include <vector>

class ZubFil;

namespace sa::erplink {

class CountedReads;

// What an invoice changes beside its own records, laid out by its writer.
class CambiosFactura {
public:
    // Adds delta to the double at `at` of record `record` of file n.
    virtual bool suma(short file, unsigned record, int at, double delta) = 0;
    // Sets the `width` bytes at `at` of the record to `value`.
    virtual bool fija(short file, unsigned record, int at, const void* value, short width) = 0;
    // The record as read under its file's reservation (taken here); null when it
    // cannot be read.
    virtual const std::vector<char>* registro(short file, unsigned record) = 0;

protected:
    ~CambiosFactura() = default;
};

class ActInve {
public:
    // header: the invoice's header.
    ActInve(const char* header, CountedReads& lecturas, CambiosFactura& cambios);
    ActInve(const ActInve&) = delete;
    ActInve& operator=(const ActInve&) = delete;

    // Lays out the line's stock and sale; false when a record could not be read.
    bool Actualiza(const char* line);

private:
    bool sumaAlmacen(const char* productKey, char warehouse, double delta);

    const char* m_encabezado;
    CountedReads& m_lecturas;
    CambiosFactura& m_cambios;
    bool m_multiAlmacen;
};

}  // namespace sa::erplink
