#include <cstdio>

#include "Cp1252.h"
#include "ErpFixture.h"

namespace sa::erpfixture {
namespace {

// Resource ids of the field layouts.
constexpr short kCustomerLayout = 100;

DictionaryEntry data(const char* name, short length, const char* description, short layout = 0) {
    DictionaryEntry e;
    e.name = name;
    e.length = length;
    e.description = description;
    e.resources[0] = layout;
    return e;
}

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

std::vector<DictionaryEntry> makeDictionary() {
    std::vector<DictionaryEntry> d(58);
    // Files whose numbers the ERP libraries use; the others are placeholders.
    for (int n = 0; n < 58; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "ARCH%02d", n);
        d[n] = data(name, 100, "Archivo auxiliar");
    }
    d[0] = index("CLIE1", 5, 22, false, "Clientes por clave", "CCLIE");
    d[1] = index("PROV1", 5, 23, false, "Proveedores por clave", "CPROV");
    d[2] = index("FACT1", 12, 24, false, "Documentos de venta", "TIPO_DOC\tCVE_DOC");
    d[3] = index("CUEN1", 10, 25, true, "Cuentas por cobrar",
                 "CCLIE+CCONREFER+FECHA_APLI\tCCLIE+CCONREFER+DTOC(FECHA_APLI)");
    d[5] = index("INVE1", 16, 27, false, "Productos por clave", "CVE_ART");
    d[7] = index("COMP1", 12, 29, false, "Documentos de compra", "TIPO_DOC\tCVE_DOC");
    d[11] = index("FOLI1", 10, 32, true, "Folios", "TIPO_DOC\tSERIE");
    d[14] = index("CLIE2", 50, 22, true, "Clientes por nombre", "NOMBRE");
    d[19] = index("INVE2", 50, 27, true, "Productos por descripción", "DESCR");
    d[22] = data("CLIE", 580, "Clientes", kCustomerLayout);
    d[23] = data("PROV", 400, "Proveedores");
    d[24] = data("FACT", 260, "Documentos de venta");
    d[25] = data("CUEN", 89, "Cuentas por cobrar");
    d[27] = data("INVE", 361, "Productos");
    d[29] = data("COMP", 197, "Documentos de compra");
    d[32] = data("FOLI", 100, "Folios");
    d[34] = data("CONC", 60, "Conceptos de cuentas por cobrar");
    d[44] = data("OBCL", 260, "Observaciones de clientes");
    d[46] = data("OBFA", 35, "Observaciones de ventas");
    d[47] = data("OBCU", 260, "Observaciones de cuentas por cobrar");
    d[49] = data("OBIN", 35, "Observaciones de productos");
    d[52] = data("OBCO", 35, "Observaciones de compras");
    d[56] = data("USUA", 100, "Usuarios");
    d[57] = data("empresaw.varo", 256, "Empresas");
    d[57].kind = 1;
    // Descriptions are Windows-1252 bytes.
    for (auto& e : d)
        e.description = sa::win::cp1252::fromUtf8(e.description).bytes;
    return d;
}

}  // namespace

const std::vector<DictionaryEntry>& fixtureDictionary() {
    static const std::vector<DictionaryEntry> dictionary = makeDictionary();
    return dictionary;
}

const std::vector<LayoutResource>& fixtureLayouts() {
    static const std::vector<LayoutResource> layouts = {
        {kCustomerLayout,
         {"CLIE",
          {{"CCLIE", 2, 0, 5},
           {"STATUS", 1, 0, 1},
           {"NOMBRE", 2, 0, 60},
           {"RESERVA", 2, 0, 514, true}}}},
    };
    return layouts;
}

const std::vector<Customer>& fixtureCustomers() {
    static const std::vector<Customer> customers = {
        {"    1", "Abarrotes La Esperanza"},
        {"    2",
         "Papeler\xED"
         "a N\xFA\xF1"
         "ez"},
        {"    3",
         "Ferreter\xED"
         "a del Centro"},
        {"    4", "Distribuidora Ortega"},
        {"    5",
         "Mercer\xED"
         "a Las Am\xE9ricas"},
    };
    return customers;
}

}  // namespace sa::erpfixture
