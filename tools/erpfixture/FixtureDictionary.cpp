/*
 * Describes the fixture company's files to the code that writes and reads them. The dictionary
 * places 58 entries by file number; an entry gives a file's name, its record or key length and,
 * for an index, its data file and key expression. A data file refers to its record layout by a
 * resource id, and the layout lists must carry the same id for the two to meet. The sales file has
 * a second id, for its control record. Each of the three public functions builds its table on the
 * first call and hands out that same constant object afterwards.
 */
#include <cstdio>
#include <string>

#include "erpfixture/ErpFixture.h"
#include "win/Cp1252.h"

namespace sa::erpfixture {
namespace {

// Field type codes of the field descriptions.
constexpr short kChar = 1, kText = 2, kDate = 3, kByte = 4, kInt16 = 7, kFloat = 8, kDouble = 11,
                kInt32 = 36, kDateTime = 40;

// Entry of a data file. indexOf is left alone, and an indexOf of 0 is what marks an entry as a
// data file rather than an index. A layout of 0 means the file has no field description; such a
// file can be written as the ERP's own file but not kept on the database engine, as the tests show
// with kProveedores.
DictionaryEntry data(const char* name, short length, const char* description, short layout = 0) {
    DictionaryEntry e;
    e.name = name;
    e.length = length;
    e.description = description;
    e.resources[0] = layout;
    return e;
}

// Entry of an index. The sign of indexOf carries the duplicates rule: +n is an index of data file
// n that admits equal keys, -n one whose keys are unique. So FOLI1 gets 32 and CLIE1 gets
// -kClientes. File number 0 could not have an index, since its sign would be lost and 0 already
// means a data file. The number must also fit a signed char, which the numbers below 58 do.
DictionaryEntry index(const char* name, short keyLength, int dataFile, bool duplicates,
                      const char* description, const char* key) {
    DictionaryEntry e;
    e.name = name;
    e.length = keyLength;
    e.indexOf = static_cast<signed char>(duplicates ? dataFile : -dataFile);
    e.description = description;
    e.key = key;
    return e;
}

// The position in the list is the file number, so entries must not be inserted or reordered. The
// loop has to run first: it fills all 58 positions with placeholders such as ARCH33, and the
// assignments after it replace those that the fixture describes.
std::vector<DictionaryEntry> makeDictionary() {
    std::vector<DictionaryEntry> d(58);
    // Files whose numbers the ERP libraries use; the others are placeholders.
    for (int n = 0; n < 58; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "ARCH%02d", n);
        d[n] = data(name, 100, "Archivo auxiliar");
    }
    d[0] = index("CLIE1", 5, kClientes, false, "Clientes por clave", "CCLIE");
    d[1] = index("PROV1", 5, kProveedores, false, "Proveedores por clave", "CPROV");
    // The key length is the sum of the key's fields in the layout: one type letter and seven
    // characters of number give 8, as in "F      1".
    d[2] = index("FACT1", 8, kVentas, false, "Documentos de venta por tipo y número",
                 "TIPO_DOC+CVE_DOC");
    // 5 for the customer, 9 for the reference, 1 for the concept and 1 for CCONREFER make 16.
    // Duplicates are allowed, so readers open it with ZubIdxDup and step through the movements of
    // one document.
    d[3] = index("CUEN1", 16, kCuentasCobrar, true, "Cuentas por cobrar por documento",
                 "CCLIE+REFER+TIPO_MOV+CCONREFER");
    d[4] = index("PAGA1", 16, kCuentasPagar, true, "Cuentas por pagar por documento",
                 "CPROV+REFER+TIPO_MOV+CCONREFER");
    d[5] = index("INVE1", 16, kProductos, false, "Productos por clave", "CVE_ART");
    // The product (16), warehouse (1), date (3) and movement type (1) take 21 of the 25 bytes. The
    // other 4 belong to NUM_REG, which is not a field of the MINV layout.
    d[6] = index("MINV1", 25, kMovimientos, true, "Movimientos al inventario por producto",
                 "CVE_ART+CVE_ALM+FECHA_DOCU+NUM_REG+TIPO_MOV");
    d[7] = index("COMP1", 8, kCompras, false, "Documentos de compra por tipo y número",
                 "TIPO_DOC+CVE_DOC");
    d[8] = index("VEND1", 5, kVendedores, false, "Vendedores por clave", "CVE_VEND");
    // The two indexes of this file hold the same 17 bytes in opposite order: this one keeps a
    // product's warehouses together, the next one a warehouse's products.
    d[9] = index("MULT1", 17, kExistencias, false, "Existencias por producto y almacén",
                 "CVE_ART+CVE_ALM");
    d[10] = index("MULT2", 17, kExistencias, false, "Existencias por almacén y producto",
                  "CVE_ALM+CVE_ART");
    // 32 is the position of the FOLI entry further down; the two must change together.
    d[11] = index("FOLI1", 10, 32, true, "Folios", "TIPO_DOC+SERIE");
    // MASCARA is not a field of the record but four characters derived from the name, in capitals:
    // the tests find a customer under "ABAR" and the product "Café" under "CAF" and a capital
    // accented E. Different names can share a mask, hence the duplicates.
    d[14] = index("CLIE2", 4, kClientes, true, "Clientes por nombre", "MASCARA");
    d[16] = index("FACT2", 13, kVentas, true, "Documentos de venta por cliente",
                  "CCLIE+TIPO_DOC+CVE_DOC");
    d[17] = index("COMP2", 13, kCompras, true, "Documentos de compra por proveedor",
                  "CPROV+TIPO_DOC+CVE_DOC");
    d[18] = index("KITS1", 32, kComponentes, false, "Componentes por producto", "CVE_KIT+CVE_ART");
    d[19] = index("INVE2", 4, kProductos, true, "Productos por descripción", "MASCARA");
    // The date sits between type and number, so documents of one type sort by day. The key holds
    // it as year less 1900, month, day, the reverse of the record's order: 11 March 2024 is 7C 03
    // 0B in the key and 0B 03 7C in the record.
    d[20] = index("FACT3", 11, kVentas, true, "Documentos de venta por fecha",
                  "TIPO_DOC+FECHA_DOC+CVE_DOC");
    d[21] = index("COMP3", 11, kCompras, true, "Documentos de compra por fecha",
                  "TIPO_DOC+FECHA_DOC+CVE_DOC");
    // The id here is a plain 100, not 100 plus the file number as in the other entries with a
    // layout. The CLIE layout carries the same 100, and both must stay equal.
    d[kClientes] = data("CLIE", 580, "Clientes", 100);
    d[kProveedores] = data("PROV", 400, "Proveedores");
    d[kVentas] = data("FACT", 260, "Documentos de venta", 100 + kVentas);
    // Second resource: the layout of record 0, whose fields differ from those of the documents
    // after it. The id must match the one makeControlLayouts gives.
    d[kVentas].resources[1] = 200 + kVentas;
    d[kCuentasCobrar] = data("CUEN", 89, "Cuentas por cobrar", 100 + kCuentasCobrar);
    // Same record length as CUEN but no layout id, so it stays outside the files that can be kept
    // on the engine.
    d[kCuentasPagar] = data("PAGA", 89, "Cuentas por pagar");
    d[kProductos] = data("INVE", 361, "Productos", 100 + kProductos);
    d[kMovimientos] = data("MINV", 121, "Movimientos al inventario", 100 + kMovimientos);
    d[kCompras] = data("COMP", 197, "Documentos de compra", 100 + kCompras);
    d[kVendedores] = data("VEND", 105, "Vendedores", 100 + kVendedores);
    d[kExistencias] = data("MULT", 149, "Existencias por almacén", 100 + kExistencias);
    d[32] = data("FOLI", 100, "Folios");
    d[kConceptosCobrar] =
        data("CONC", 50, "Conceptos de cuentas por cobrar", 100 + kConceptosCobrar);
    d[35] = data("CONP", 50, "Conceptos de cuentas por pagar");
    d[kLineas] = data("CLIN", 53, "Líneas de productos", 100 + kLineas);
    d[kComponentes] = data("KITS", 66, "Componentes de productos", 100 + kComponentes);
    d[kMonedas] = data("MONE", 40, "Monedas", 100 + kMonedas);
    d[kPoliticas] = data("POLI", 115, "Políticas de precios", 100 + kPoliticas);
    d[kEsquemas] = data("IMPU", 62, "Esquemas de impuestos", 100 + kEsquemas);
    d[42] = data("ACUM", 203, "Acumulados de ventas");
    d[43] = data("ACU2", 203, "Acumulados de ventas por grupo");
    d[kObsClientes] = data("OBCL", 260, "Observaciones de clientes");
    d[kObsVentas] = data("OBFA", 35, "Observaciones de ventas");
    d[kObsCuentas] = data("OBCU", 260, "Observaciones de cuentas por cobrar");
    d[kObsProductos] = data("OBIN", 35, "Observaciones de productos");
    d[kObsCompras] = data("OBCO", 35, "Observaciones de compras");
    d[56] = data("USUA", 100, "Usuarios");
    d[kEmpresas] = data("empresaw.varo", 666, "Empresas");
    // The only entry with kind 1. Its name is already the whole file name, with no company
    // extension, and the file lies in the program folder instead of a company's data folder.
    d[kEmpresas].kind = 1;
    // Descriptions are Windows-1252 bytes.
    for (auto& e : d)
        e.description = sa::win::cp1252::fromUtf8(e.description).bytes;
    // Names and key expressions are plain ASCII, so only the descriptions needed converting: the
    // two UTF-8 bytes of "ú" in "número" are now the single byte FA.
    return d;
}

// The length is the field's size in bytes within the record, also for numbers and dates: 8 for a
// double, 3 for a date.
FieldEntry f(const char* name, short type, short length) {
    return {name, type, 0, length, false};
}

// Offsets are not stored: a field starts where the lengths before it end, so changing one length
// moves every later field of that record. In INVE the thirteen fields before PRECIO1 add up to
// 117, the offset where the tests read the price. The lengths of a layout must add up to the
// record length in the dictionary (KITS: 16+16+8+16+8+2 = 66), and the DATOS fields fill what is
// not named. They can still hold bytes in use: the link byte kDocLiga, 127, falls within DATOS1 of
// FACT, which spans 124 to 167.
std::vector<LayoutResource> makeLayouts() {
    return {
        {100,
         {"CLIE", {f("CCLIE", kText, 5),      f("STATUS", kChar, 1),     f("NOMBRE", kText, 60),
                   f("RFC", kText, 15),       f("DIR", kText, 40),       f("POB", kText, 30),
                   f("CODIGO", kText, 5),     f("TELEFONO", kText, 25),  f("DATOS1", kText, 20),
                   f("DATOS2", kText, 20),    f("DATOS3", kText, 4),     f("CLASIFIC", kText, 5),
                   f("DIASCRE", kInt16, 2),   f("FCH_ULTVTA", kDate, 3), f("CVE_VEND", kText, 5),
                   f("DESCUENTO", kFloat, 4), f("LIMCRED", kDouble, 8),  f("SALDO", kDouble, 8),
                   f("VENTAS", kDouble, 8),   f("DATOS4", kText, 4),     f("COLONIA", kText, 20),
                   f("FAX", kText, 25),       f("EMAIL", kText, 60),     f("DATOS5", kText, 24),
                   f("TELEFONO2", kText, 75), f("DATOS6", kText, 16),    f("DATOS7", kText, 10),
                   f("DATOS8", kText, 15),    f("DATOS9", kText, 25),    f("DATOS10", kText, 3),
                   f("RETXFLETE", kChar, 1),  f("DATOS11", kInt16, 2),   f("PORCRETEN", kFloat, 4),
                   f("DATOS12", kInt32, 4),   f("DATOS13", kText, 16),   f("DATOS14", kInt32, 4),
                   f("DATOS15", kInt32, 4)}}},
        {100 + kVentas,
         {"FACT",
          {f("TIP_REG", kChar, 1),       f("TIPO_DOC", kChar, 1),    f("CVE_DOC", kText, 7),
           f("CCLIE", kText, 5),         f("TIPO_VENTA", kChar, 1),  f("STATUS", kChar, 1),
           f("CVE_VEND", kText, 5),      f("CVE_PEDI", kText, 7),    f("FECHA_DOC", kDate, 3),
           f("FECHA_ENT", kDate, 3),     f("FECHA_VEN", kDate, 3),   f("CAN_TOT", kDouble, 8),
           f("IMP_TOT1", kDouble, 8),    f("IMP_TOT2", kDouble, 8),  f("DES_TOT", kDouble, 8),
           f("DES_FIN", kDouble, 8),     f("COM_TOT", kDouble, 8),   f("FORMA_PAGO", kText, 25),
           f("NUM_OBS2", kInt32, 4),     f("NUM_OBS", kInt32, 4),    f("NUM_OBS3", kInt32, 4),
           f("NUM_PARTIDAS", kInt16, 2), f("DATOS1", kText, 44),     f("DOC_SIG", kText, 9),
           f("NUM_MONED", kText, 2),     f("TIPCAMB", kDouble, 8),   f("NUM_PAGOS", kInt16, 2),
           f("CVE_ZONA", kText, 6),      f("TIPO_FLET", kText, 5),   f("FLETE", kDouble, 8),
           f("IMP_FLETE", kDouble, 8),   f("PORCRETEN", kDouble, 8), f("FECHA_ALTA", kDate, 3),
           f("FECHA_MOD", kDate, 3),     f("DATOS2", kText, 4),      f("DATOS3", kInt16, 2),
           f("IMP_TOT3", kDouble, 8),    f("IMP_TOT4", kDouble, 8),  f("DATOS4", kText, 8)}}},
        {100 + kCuentasCobrar,
         {"CUEN",
          {f("CCLIE", kText, 5), f("STATUS", kChar, 1), f("TIPO_MOV", kByte, 1),
           f("CVE_DOC", kText, 7), f("REFER2", kText, 9), f("REFER", kText, 9),
           f("IMPORTE", kDouble, 8), f("FECHA_APLI", kDate, 3), f("FECHA_VENC", kDate, 3),
           f("CVE_USR", kText, 5), f("STATUS_USR", kChar, 1), f("DATOS1", kInt32, 4),
           f("DATOS2", kInt32, 4), f("CVE_VEND", kText, 5), f("NUM_MONED", kText, 2),
           f("TCAMBIO", kFloat, 4), f("IMPMON_EXT", kDouble, 8), f("CCONREFER", kChar, 1),
           f("DATOS3", kText, 9)}}},
        {100 + kProductos,
         {"INVE",
          {f("CVE_ART", kText, 16),    f("STATUS", kChar, 1),       f("DESCR", kText, 40),
           f("DATOS1", kChar, 1),      f("UNI_MED", kText, 2),      f("DATOS2", kText, 4),
           f("CVE_LIN", kText, 5),     f("DATOS3", kText, 10),      f("IMPUESTO1", kFloat, 4),
           f("IMPUESTO2", kFloat, 4),  f("DATOS4", kText, 28),      f("TIPO_COSTEO", kChar, 1),
           f("DATOS5", kChar, 1),      f("PRECIO1", kDouble, 8),    f("PRECIO2", kDouble, 8),
           f("PRECIO3", kDouble, 8),   f("PRECIO4", kDouble, 8),    f("PRECIO5", kDouble, 8),
           f("DATOS6", kText, 3),      f("COMP_X_REC", kDouble, 8), f("FCH_ULTVTA", kDate, 3),
           f("PEND_SURT", kDouble, 8), f("EXIST", kDouble, 8),      f("COSTO_PROM", kDouble, 8),
           f("ULT_COSTO", kDouble, 8), f("VTAS_ANL_C", kDouble, 8), f("VTAS_ANL_M", kDouble, 8),
           f("NUM_OBS", kInt32, 4),    f("TIPO_ELE", kChar, 1),     f("DATOS7", kText, 2),
           f("FAC_CONV", kDouble, 8),  f("DATOS8", kText, 19),      f("NUM_MONED", kText, 2),
           f("DATOS9", kText, 8),      f("PESO", kDouble, 8),       f("VOLUMEN", kDouble, 8),
           f("DATOS10", kText, 50),    f("DATOS11", kText, 30),     f("CVE_ESQIMPU", kText, 2)}}},
        {100 + kMovimientos,
         {"MINV",
          {f("CVE_ART", kText, 16),   f("TIPO_MOV", kChar, 1),   f("REFER", kText, 10),
           f("CLAVE_CLPV", kText, 5), f("FECHA_DOCU", kDate, 3), f("DATOS1", kText, 4),
           f("CANT", kDouble, 8),     f("PEND", kDouble, 8),     f("PRECIO", kDouble, 8),
           f("COSTO", kDouble, 8),    f("CVE_ALM", kChar, 1),    f("DATOS2", kText, 9),
           f("UNI_VENTA", kText, 2),  f("DATOS3", kText, 4),     f("EXISTENCIA", kDouble, 8),
           f("DATOS4", kChar, 1),     f("DATOS5", kInt32, 4),    f("DATOS6", kInt32, 4),
           f("DATOS7", kText, 7),     f("DATOS8", kInt16, 2),    f("DATOS9", kInt32, 4),
           f("DATOS10", kInt32, 4)}}},
        {100 + kCompras,
         {"COMP",
          {f("TIP_REG", kChar, 1), f("TIPO_DOC", kChar, 1), f("DATOS1", kChar, 1),
           f("CVE_DOC", kText, 7), f("DATOS2", kText, 7), f("CPROV", kText, 5),
           f("STATUS", kChar, 1), f("DATOS3", kText, 9), f("FECHA_DOC", kDate, 3),
           f("FECHA_VEN", kDate, 3), f("DATOS4", kText, 51), f("SU_REFER", kText, 25),
           f("NUM_OBS", kInt32, 4), f("NUM_PARTIDAS", kInt16, 2), f("DATOS5", kText, 23),
           f("NUM_PAGOS", kInt16, 2), f("FECHA_ALTA", kDate, 3), f("HORA_ALTA", kDateTime, 7),
           f("DATOS6", kText, 42)}}},
        {100 + kVendedores,
         {"VEND",
          {f("CVE_VEND", kText, 5), f("STATUS", kChar, 1), f("NOMBRE", kText, 30),
           f("COMISION", kFloat, 4), f("DATOS1", kText, 5), f("CORREO", kText, 60)}}},
        {100 + kExistencias,
         {"MULT",
          {f("CVE_ART", kText, 16), f("CVE_ALM", kChar, 1), f("STATUS", kChar, 1),
           f("DATOS1", kText, 10), f("EXIST", kDouble, 8), f("DATOS2", kText, 113)}}},
        {100 + kConceptosCobrar,
         {"CONC",
          {f("NUM_CPTO", kByte, 1), f("DESCR", kText, 17), f("TIPO", kChar, 1),
           f("CUEN_CONT", kText, 28), f("CON_REFER", kChar, 1), f("GEN_CPTO", kByte, 1),
           f("T_CRED", kChar, 1)}}},
        {100 + kLineas,
         {"CLIN", {f("CLV_LIN", kText, 5), f("DESC_LIN", kText, 20), f("DATOS1", kText, 28)}}},
        {100 + kComponentes,
         {"KITS",
          {f("CVE_KIT", kText, 16), f("CVE_ART", kText, 16), f("PORCEN", kDouble, 8),
           f("DATOS1", kText, 16), f("CANTIDAD", kDouble, 8), f("DATOS2", kText, 2)}}},
        {100 + kMonedas,
         {"MONE",
          {f("NUM_MONED", kText, 2), f("DESCR", kText, 20), f("SIMBOLO", kText, 4),
           f("TCAMBIO", kFloat, 4), f("FULTCAMB", kDate, 3), f("SIMBWIN", kChar, 1),
           f("FMTWIN", kChar, 1), f("DESLIZ", kFloat, 4), f("AUTODESLIZ", kChar, 1)}}},
        {100 + kPoliticas,
         {"POLI", {f("DESCR", kText, 20),      f("ST", kChar, 1),         f("CLV_INI", kText, 16),
                   f("CLV_FIN", kText, 16),    f("LIN_PROD", kText, 6),   f("VOL_MIN", kDouble, 8),
                   f("CLIE", kText, 5),        f("CLAS_CLIE", kText, 6),  f("V_DFECH", kDate, 3),
                   f("DHRA", kByte, 1),        f("DMIN", kByte, 1),       f("V_HFECH", kDate, 3),
                   f("HHRA", kByte, 1),        f("HMIN", kByte, 1),       f("T_POL", kChar, 1),
                   f("PRC_MON", kChar, 1),     f("LISTA_PREC", kByte, 1), f("VAL", kDouble, 8),
                   f("LIMUNIVTA", kDouble, 8), f("NUMUNIVEN", kDouble, 8)}}},
        {100 + kEsquemas,
         {"IMPU",
          {f("CVEESQIMPU", kText, 2), f("DESCRIPESQ", kText, 40), f("IMPUESTO1", kFloat, 4),
           f("IMP1APLICA", kByte, 1), f("IMPUESTO2", kFloat, 4), f("IMP2APLICA", kByte, 1),
           f("IMPUESTO3", kFloat, 4), f("IMP3APLICA", kByte, 1), f("IMPUESTO4", kFloat, 4),
           f("IMP4APLICA", kByte, 1)}}},
    };
}

// The sales documents' control record: count and last key, the last number of each
// of the five document types, unused bytes, the latest date of each type, the stock
// byte, unused bytes and six folio counters of each type. Unused and single bytes are
// zero-filled texts (code 39), which keep any byte.
std::vector<LayoutResource> makeControlLayouts() {
    // These two type codes are used by the control record alone, so they stay local to this
    // function.
    constexpr short kZeroFilled = 39, kUInt32 = 35;
    std::vector<FieldEntry> fields = {f("NUM_REGS", kUInt32, 4), f("ULT_CLV", kUInt32, 4)};
    // The two counters before take 8 bytes, so ULT_DOC1 is at 8 and ULT_DOC3 at 16, where the
    // tests read the last invoice and the last order.
    for (int t = 1; t <= 5; ++t)
        fields.push_back(f(("ULT_DOC" + std::to_string(t)).c_str(), kInt32, 4));
    // Covers bytes 28 to 38, so that the dates start at 39; without it all later fields would
    // shift.
    fields.push_back(f("LIBRE1", kZeroFilled, 11));
    for (int t = 1; t <= 5; ++t)
        fields.push_back(f(("FCH_ULT" + std::to_string(t)).c_str(), kDate, 3));
    fields.push_back(f("EXISTENCIAS", kZeroFilled, 1));
    // Covers bytes 55 to 59 and puts the first folio counter at 60.
    fields.push_back(f("LIBRE2", kZeroFilled, 5));
    // The type runs in the outer loop, so the six counters of one type lie together: FOLIO11 is at
    // 60, FOLIO21 at 72. The last one, FOLIO56, ends at byte 120 of the 260-byte record.
    for (int t = 1; t <= 5; ++t)
        for (int folio = 1; folio <= 6; ++folio)
            fields.push_back(
                f(("FOLIO" + std::to_string(t) + std::to_string(folio)).c_str(), kInt16, 2));
    return {{static_cast<short>(200 + kVentas), {"FACT", fields}}};
}

}  // namespace

// The table is built once, on the first call, and lives until the program ends, so callers may
// keep references and pointers into it.
const std::vector<LayoutResource>& fixtureControlLayouts() {
    static const std::vector<LayoutResource> layouts = makeControlLayouts();
    return layouts;
}

const std::vector<DictionaryEntry>& fixtureDictionary() {
    static const std::vector<DictionaryEntry> dictionary = makeDictionary();
    return dictionary;
}

const std::vector<LayoutResource>& fixtureLayouts() {
    static const std::vector<LayoutResource> layouts = makeLayouts();
    return layouts;
}

}  // namespace sa::erpfixture
