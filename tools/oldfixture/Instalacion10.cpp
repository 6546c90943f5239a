/*
 * Writes a small installation of the earlier version to disk with fixed contents.
 * EscribeInstalacion10 makes the program folder and its tables, then calls EscribeTienda10 for
 * each store number and collects one registry row per store, so the registry table is written
 * last. EscribeTienda10 takes its tables from tablasTienda and adds check and index files,
 * Tienda.ini and two package folders. A table is given as its name, its fields, the number of
 * leading fields that form the key, and its rows.
 */
#include "oldfixture/Instalacion10.h"

#include "oldfixture/ParadoxWriter.h"

#include "contrasena/CodificaContrasena.h"

#include "error/Error.h"
#include "win/IniFile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTime>

namespace sa::oldfixture {
namespace {

using T = TipoParadox;

// An invalid QVariant stands for a column left empty, which is not the same as a stored 0.0 or
// false.
QVariant nulo() {
    return QVariant();
}

// mkpath also makes missing parents and succeeds when the folder is already there, so writing over
// an existing fixture is no error. A failure throws here, before any table is written into the
// folder.
void creaCarpeta(const QString& carpeta) {
    if (!QDir().mkpath(carpeta))
        throw Error(("cannot create " + carpeta).toStdString());
}

// Each row lists its values in field order, one per field. The store number goes only into the
// short description of P001, "Taladro 2" for store 2, which lets a check tell stores apart;
// everything else is the same in each store. The row counts of the main tables are repeated in
// Contenido10 and must change along with them.
std::vector<TablaParadox> tablasTienda(int numero) {
    const QString n = QString::number(numero);
    std::vector<TablaParadox> t;
    // EscribeTienda10 refers to EXISTENCIA as field 6 and TIEMPO_SURT as field 9, counting from 1,
    // so a field put in before them shifts those numbers.
    t.push_back(
        {"Productos",
         {{"CVE_PRODUCTO", T::Alpha, 16},
          {"DESCRIP_CORT", T::Alpha, 60},
          {"DESCRIP_LAR1", T::Alpha, 255},
          {"PRECIO", T::Currency},
          {"PRECIO2", T::Currency},
          {"EXISTENCIA", T::Number},
          {"SUSPENDIDO", T::Logical},
          {"OMITIR_IMAGEN", T::Logical},
          {"TIEMPO_SURT", T::Short},
          {"BUFFER1", T::Alpha, 20}},
         1,
         {{"P001", "Taladro " + n, "Taladro de banco", 1250.5, 99.0, 4.0, false, false, 3, "x"},
          {"P002", "Martillo de uña", nulo(), 80.25, 70.0, 10.0, false, true, 1, nulo()},
          {"P003", "Pinzas", "Pinzas de presión", 45.0, 40.0, 0.0, true, false, 2, nulo()}}});
    // PADRE links the tree: category 1 is the root with parent 0, and 2 and 3 hang below it. The
    // three descriptions cover a memo longer than its field size of 20, one that fits and an empty
    // one.
    t.push_back({"Categorias",
                 {{"CVE_CATEGORIA", T::Long},
                  {"PADRE", T::Long},
                  {"NOMBRE", T::Alpha, 60},
                  {"DESCRIPCION", T::Memo, 20},
                  {"ORDEN", T::Number},
                  {"OMITIR_IMAGEN", T::Logical}},
                 1,
                 {{1, 0, "Catálogo", "La raíz del catálogo de la tienda, con todo lo que vende",
                   0.0, false},
                  {2, 1, "Herramientas", "Corta", 100.0, false},
                  {3, 1, "Ofertas", nulo(), 200.0, true}}});
    t.push_back(
        {"SubCategorias",
         {{"CVE_SUBCATEGORIA", T::Long}, {"DESCRIPCION", T::Alpha, 60}, {"BUFFER1", T::Alpha, 10}},
         1,
         {{1, "Vea también", nulo()}, {2, "Complementos", "b"}}});
    // The key takes in both category and product, so a category can hold several products. ORDEN
    // places them within it: P001 at 0 and P002 at 100 in category 2.
    t.push_back({"CatriaProd",
                 {{"CVE_CATEGORIA", T::Long}, {"CVE_PRODUCTO", T::Alpha, 16}, {"ORDEN", T::Number}},
                 2,
                 {{2, "P001", 0.0}, {2, "P002", 100.0}, {3, "P003", 0.0}}});
    // All three fields form the key. The row ties product P001 to category 3 under subcategory 1,
    // so each value must exist in the tables above.
    t.push_back({"CCruzadas",
                 {{"CVE_PRODUCTO", T::Alpha, 16},
                  {"CVE_SUBCATEGORIA", T::Long},
                  {"CVE_CATEGORIA", T::Long}},
                 3,
                 {{"P001", 1, 3}}});
    t.push_back({"PCruzados",
                 {{"CVE_PRODUCTO", T::Alpha, 16},
                  {"CVE_SUBCATEGORIA", T::Long},
                  {"CVE_PCATEGORIA", T::Long},
                  {"CVE_PCRUZADO", T::Alpha, 16}},
                 4,
                 {{"P001", 2, 2, "P002"}}});
    // The CVE_FONE codes are written out here and not worked out from the names, so renaming a
    // product leaves its code as it is. The same holds for ClieFon and Visfon.
    t.push_back({"Invfon",
                 {{"CVE_PRODUCTO", T::Alpha, 16}, {"CVE_FONE", T::Alpha, 20}},
                 2,
                 {{"P001", "TLDR"}, {"P002", "MRTY"}, {"P003", "PNS"}}});
    // Counters need not equal the highest key in use: CATEGORIAS is 3 and the last category is 3,
    // but ZONAS is 12 while the last zone is 3. A check can thus tell a carried-over counter from
    // one recomputed from the rows.
    t.push_back({"Consecutivos",
                 {{"TABLA", T::Alpha, 20}, {"CONSECUTIVO", T::Long}},
                 1,
                 {{"CATEGORIAS", 3},
                  {"CATRIAPROD", 7},
                  {"SUBCATEGORIAS", 2},
                  {"ZONAS", 12},
                  {"ZONADEF", 4}}});
    // Numeric keys are padded on the left to five characters, as in "   22". Pedidos and ClieFon
    // repeat the same spaces, and without them the references would not match. NOMBRE is field 2
    // and CVE_ZONA field 6 for the checks and indexes in EscribeTienda10.
    t.push_back({"Clientes",
                 {{"CVE_CLIENTE", T::Alpha, 5},
                  {"NOMBRE", T::Alpha, 60},
                  {"EMAIL", T::Alpha, 60},
                  {"SALDO", T::Currency},
                  {"SUSPENDIDO", T::Logical},
                  {"CVE_ZONA", T::Long},
                  {"BUFFER2", T::Alpha, 10}},
                 1,
                 {{"    1", "Ferretería López", "lopez@example.com", 1500.75, false, 1, "z"},
                  {"   22", "José Núñez", nulo(), 0.0, true, 2, nulo()},
                  {"MOSTR", "Público en general", nulo(), 0.0, false, 1, nulo()}}});
    t.push_back({"ClieFon",
                 {{"CVE_CLIENTE", T::Alpha, 5}, {"CVE_FONE", T::Alpha, 20}},
                 2,
                 {{"    1", "FRTR"}, {"   22", "JS"}}});
    // FECHA_REGISTRO is filled in one row and empty in the other, so both cases of a date are
    // read. It is field 4 for the validity check.
    t.push_back({"Visitantes",
                 {{"CVE_VISITANTE", T::Alpha, 5},
                  {"NOMBRE", T::Alpha, 60},
                  {"EMAIL", T::Alpha, 60},
                  {"FECHA_REGISTRO", T::Date}},
                 1,
                 {{"V0001", "Ana Pérez", "ana@example.com", QDate(2001, 5, 17)},
                  {"V0002", "Luis Gómez", nulo(), nulo()}}});
    t.push_back({"Visfon",
                 {{"CVE_VISITANTE", T::Alpha, 5}, {"CVE_FONE", T::Alpha, 20}},
                 2,
                 {{"V0001", "AN"}, {"V0002", "LS"}}});
    // The amounts fit together: 100.0 + 15.0 = 115.0 in the first order, and 80.25 at 15 percent
    // gives 12.0375, stored as 12.04, for a total of 92.29 in the second. IMP_TOT3 is not part of
    // TOTAL.
    t.push_back({"Pedidos",
                 {{"CVE_PEDIDO", T::Alpha, 9},
                  {"CVE_CLIENTE", T::Alpha, 5},
                  {"CVE_ESTATUS", T::Long},
                  {"FECHA_ELAB", T::Date},
                  {"SUBTOTAL", T::Currency},
                  {"IVA", T::Currency},
                  {"TOTAL", T::Currency},
                  {"IMP_TOT3", T::Currency},
                  {"CVE_VEND", T::Alpha, 5},
                  {"OBSERVACIONES", T::Alpha, 255}},
                 1,
                 {{"000000001", "    1", 1, QDate(2002, 3, 4), 100.0, 15.0, 115.0, 7.0, "   9",
                   "Entregar por la tarde"},
                  {"000000002", "   22", 3, QDate(2002, 3, 5), 80.25, 12.04, 92.29, nulo(), nulo(),
                   nulo()}}});
    // The lines add up to the orders' SUBTOTAL: two of 50.0 make the 100.0 of order 000000001, and
    // one of 80.25 makes that of 000000002.
    t.push_back({"Partidas",
                 {{"CVE_PEDIDO", T::Alpha, 9},
                  {"CVE_PRODUCTO", T::Alpha, 16},
                  {"CANTIDAD", T::Number},
                  {"COSTO", T::Currency},
                  {"IMPUESTO_1", T::Number},
                  {"IMPUESTO_2", T::Number},
                  {"IMPUESTO_3", T::Number},
                  {"IMP1APLICA_A", T::Alpha, 1}},
                 2,
                 {{"000000001", "P001", 1.0, 50.0, 0.0, 15.0, 2.0, "1"},
                  {"000000001", "P003", 1.0, 50.0, 0.0, 15.0, nulo(), nulo()},
                  {"000000002", "P002", 1.0, 80.25, 0.0, 15.0, nulo(), nulo()}}});
    // The two payments, 100.0 and 15.0, cover the 115.0 of the first order exactly; the second
    // order has none. CVE_PAGO numbers the payments within an order, hence the key of two fields.
    t.push_back({"Pagos",
                 {{"CVE_PEDIDO", T::Alpha, 9},
                  {"CVE_PAGO", T::Long},
                  {"CVE_TPAGO", T::Long},
                  {"MONTO", T::Currency},
                  {"FECHA", T::Date}},
                 2,
                 {{"000000001", 1, 2, 100.0, QDate(2002, 3, 6)},
                  {"000000001", 2, 1, 15.0, QDate(2002, 3, 7)}}});
    // A tree again, but here the root has an empty parent instead of 0. The keys are text, while
    // Clientes holds CVE_ZONA as a number, so a reader has to match "2" with 2.
    t.push_back({"Zonas",
                 {{"CVE_ZONA", T::Alpha, 5},
                  {"CVE_PADRE", T::Alpha, 5},
                  {"TEXTO", T::Alpha, 40},
                  {"TNODO", T::Alpha, 3},
                  {"IMP_APLICA", T::Alpha, 1},
                  {"IMP_MONTO", T::Number},
                  {"IMP_ARITMETICA", T::Alpha, 1},
                  {"CVE_DEF", T::Alpha, 5},
                  {"BUFFER1", T::Alpha, 10}},
                 1,
                 {{"1", nulo(), "Mundo", "R", "F", 0.0, "+", "1", nulo()},
                  {"2", "1", "México", "P", "T", 15.0, "+", "2", nulo()},
                  {"3", "1", "Otros", "P", "T", 7.5, "+", "3", nulo()}}});
    t.push_back({"Zonadef",
                 {{"CVE_DEF", T::Alpha, 5}, {"CVE_ZONA", T::Alpha, 5}, {"TXT_ZONA1", T::Alpha, 30}},
                 1,
                 {{"1", "1", "País"}, {"2", "2", "Estado"}}});
    // No key fields: the table has a single row of settings.
    t.push_back({"Configuracion",
                 {{"CVE_ADMINISTRADOR", T::Alpha, 10},
                  {"NUMALMACEN", T::Short},
                  {"AUTOPRECIO", T::Logical},
                  {"CORREOPEDIDOS", T::Alpha, 60}},
                 0,
                 {{"ADMIN", 3, false, "pedidos@example.com"}}});
    // The row belongs to zone 2 and payment type 1. Its formula uses the variable PESO, which
    // Tienda.ini maps to PESO_KG.
    t.push_back({"Envios",
                 {{"CVE_ZONA", T::Alpha, 5},
                  {"CVE_TFLETE", T::Alpha, 5},
                  {"TEXTO", T::Alpha, 40},
                  {"CVE_TPAGO", T::Long},
                  {"FORMULA", T::Alpha, 60}},
                 2,
                 {{"2", "1", "Paquetería", 1, "PESO*10"}}});
    // Type 2 is disabled although a payment in Pagos uses it, so a reader cannot drop disabled
    // types without losing that reference.
    t.push_back({"TPagos",
                 {{"CVE_TPAGO", T::Long},
                  {"TIPO_PAGO", T::Alpha, 60},
                  {"HABILITADO", T::Logical},
                  {"CVE_CXC", T::Long},
                  {"BUFFER1", T::Alpha, 10}},
                 1,
                 {{1, "Depósito bancario", true, 7, nulo()},
                  {2, "Tarjeta", false, 8, nulo()},
                  {9, "Desconocido", true, 1, nulo()}}});
    t.push_back({"TInfoPagos",
                 {{"CVE_TPAGO", T::Long}, {"LEYENDA", T::Alpha, 255}, {"BUFFER1", T::Alpha, 60}},
                 1,
                 {{1, "Deposite en la cuenta 123", "extra"}}});
    return t;
}

void escribeTiendaIni(const QString& carpeta) {
    sa::win::IniFile ini(QDir(carpeta).filePath("Tienda.ini").toStdString());
    ini.writeString("IMPORTARPRODUCTOS", "FILTRADO", "0");
    ini.writeString("IMPORTARPRODUCTOS", "CVEARTICULOINICIAL", "A");
    ini.writeString("IMPORTARPRODUCTOS", "EXISTENCIAINCLUYE", "2");
    ini.writeString("TRAY_Mercalo_Varo", "Auto", "1");
    ini.writeString("TRAY_Mercalo_Varo", "PatronTiempo", "Segundos");
    ini.writeString("TRAY_Mercalo_Varo", "Intervalo", "45");
    ini.writeString("Formulas_Variables", "PESO", "PESO_KG");
    ini.writeString("Formulas_Variables", "VOL", "VOLUMEN");
    ini.writeString("Envios_Desc", "7", "Envío express");
}

}  // namespace

// The folder has to exist before the tables go into it. Can be called by itself for a store
// without a registry row; numero then serves only to mark the contents.
void EscribeTienda10(const QString& carpetaTienda, int numero) {
    creaCarpeta(carpetaTienda);
    creaCarpeta(QDir(carpetaTienda).filePath("Imagenes"));
    for (const TablaParadox& t : tablasTienda(numero)) {
        EscribeTablaParadox(carpetaTienda, t);
        // Validity checks and secondary indexes as the earlier version kept them.
        if (t.nombre == QLatin1String("Clientes")) {
            // Each check gives the field number, whether it is required, the minimum, the maximum
            // and the default; empty braces leave that part unset. So field 2 must be filled, and
            // field 6 lies between 1 and 99 and starts as 1.
            EscribeValidaciones(carpetaTienda, t, {{2, true, {}, {}, {}}, {6, false, 1, 99, 1}});
            // An index without a name over a single field; the field number 2 shows up in its file
            // name, Clientes.X02.
            EscribeIndiceSecundario(carpetaTienda, t, {{}, {2}});
            // A named index over two fields, where the order counts: by zone first and by name
            // within a zone. The final 0 is the number in Clientes.XG0.
            EscribeIndiceSecundario(carpetaTienda, t, {QStringLiteral("PorZona"), {6, 2}}, 0);
        } else if (t.nombre == QLatin1String("Productos")) {
            // The minimum of 0.0 is a real bound, not an unset one, and P003 with its stock of 0.0
            // sits right on it.
            EscribeValidaciones(carpetaTienda, t, {{6, false, 0.0, {}, {}}, {9, false, {}, {}, 1}});
        } else if (t.nombre == QLatin1String("Visitantes")) {
            // The default is the word for the current day, passed as text, and not a date fixed
            // when the fixture is written.
            EscribeValidaciones(carpetaTienda, t, {{4, false, {}, {}, QString::fromLatin1(kHoy)}});
        }
    }
    escribeTiendaIni(carpetaTienda);
    const QString envio = QDir(carpetaTienda).filePath("Envio");
    creaCarpeta(envio);
    // This table and Entrantes below bring in the Timestamp and Time field types, which none of
    // the tables from tablasTienda has.
    EscribeTablaParadox(envio, {"Paquetes",
                                {{"CLAVE", T::Alpha, 10}, {"ENVIADO", T::Timestamp}},
                                1,
                                {{"A1", QDateTime(QDate(2002, 3, 4), QTime(10, 20, 30))}}});
    const QString entrante = QDir(carpetaTienda).filePath("PaqEntrante");
    creaCarpeta(entrante);
    EscribeTablaParadox(
        entrante,
        {"Entrantes", {{"CLAVE", T::Alpha, 10}, {"HORA", T::Time}}, 1, {{"B1", QTime(8, 15, 0)}}});
}

void EscribeInstalacion10(const QString& carpetaPrograma, const OpcionesInstalacion10& opciones) {
    const QDir programa(carpetaPrograma);
    creaCarpeta(carpetaPrograma);
    // The first memo is longer than its field size of 11 and the second is empty, so both cases
    // are met in the program folder's table too.
    EscribeTablaParadox(carpetaPrograma,
                        {"Avisos",
                         {{"2DO", T::Alpha, 10}, {"RecordID", T::Long}, {"TEXTO", T::Memo, 11}},
                         1,
                         {{"uno", 1, "Un aviso que no cabe en el registro"}, {"dos", 2, nulo()}}});
    // Made even when there are no stores and no users, because the registry table is written there
    // in any case.
    const QString registro = programa.filePath("Tiendas");
    creaCarpeta(registro);
    // The users, their passwords scrambled as the earlier version kept them.
    const auto codifica = [](const char* clave) {
        return sa::storeadmin::CodificaContrasena(QString::fromUtf8(clave),
                                                  sa::storeadmin::ModoContrasena::Codifica);
    };
    // CVETIENDA is -1 for the administrator, meaning every store, and 1 for the other user. That 1
    // is fixed, whatever numbers opciones.tiendas holds.
    if (opciones.usuarios)
        EscribeTablaParadox(
            registro,
            {"Usuarios",
             {{"USUARIO", T::Alpha, 3},
              {"NOMBRE", T::Alpha, 30},
              {"TIPO", T::Alpha, 1},
              {"CLAVEACCESO", T::Alpha, 10},
              {"CONTRASENA", T::Alpha, 10},
              {"ACTIVO", T::Logical},
              {"PERFIL", T::Alpha, 255},
              {"CVETIENDA", T::Short}},
             1,
             {{"000", "Administrador", "A", "ADMIN",
               codifica(Contenido10::kContrasenaAdministrador), true, QString(180, u'V'), -1},
              {"001", "Vendedor", "U", "PEPE", codifica(Contenido10::kContrasenaVendedor), true,
               QString(180, u'F'), 1}}});
    // Starts without rows; the loop adds one per store, in the order of the filas fields listed
    // here. With no stores an empty registry is still written.
    TablaParadox tiendas{"Tiendas",
                         {{"CVE_TIENDA", T::Long},
                          {"NOMBRE_TIENDA", T::Alpha, 80},
                          {"DIR_LOCAL", T::Alpha, 255},
                          {"SERVIDOR", T::Alpha, 255},
                          {"SERVCOMM", T::Alpha, 255},
                          {"PUERTO", T::Long},
                          {"CVE_VENDEDOR", T::Alpha, 5},
                          {"CVE_MONEDA", T::Alpha, 2},
                          {"CVE_PLANTILLA", T::Alpha, 5},
                          {"BUSQXPROD", T::Logical},
                          {"DIR_EXEVARO", T::Alpha, 255},
                          {"DIR_BDVARO", T::Alpha, 255}},
                         1,
                         {}};
    // The numbers should be distinct: a repeated one would write the same folder again and add a
    // second row with the same key.
    for (int n : opciones.tiendas) {
        // The place where the files go and the place the row records can differ. An entry in
        // registradas comes first, then the Windows program folder, then this path itself. With
        // the defaults, store 2 is written here but recorded as the Windows folder followed by
        // \Tiendas\Tienda2, so a reader must find the real folder by itself.
        const QString carpeta = QDir(registro).filePath(QStringLiteral("Tienda%1").arg(n));
        EscribeTienda10(carpeta, n);
        // Where the earlier installation recorded the store: on Windows, below its
        // own program folder.
        const QString registrada =
            opciones.registradas.contains(n) ? opciones.registradas.value(n)
            : opciones.programaWindows.isEmpty()
                ? carpeta
                : opciones.programaWindows + QStringLiteral("\\Tiendas\\Tienda%1").arg(n);
        const bool erp = !opciones.erpWindows.isEmpty();
        tiendas.filas.push_back(
            {n, QStringLiteral("Tienda vieja %1").arg(n), registrada, opciones.servidorTienda,
             opciones.servCommTienda, 11004, "   9", "1", "P01", true,
             erp ? QVariant(opciones.erpWindows + u'\\') : QVariant(),
             erp ? QVariant(opciones.erpWindows + QStringLiteral("\\Empresa%1\\").arg(n))
                 : QVariant()});
    }
    if (!opciones.erpWindows.isEmpty()) {
        sa::win::IniFile ini(programa.filePath("STOREADMIN.Ini").toStdString());
        // Takes the same final backslash as DIR_EXEVARO, so the program's setting and the store
        // rows name the folder alike.
        ini.writeString("TOLVANE_VARO", "DIREXEVARO", (opciones.erpWindows + u'\\').toStdString());
    }
    // Has to come after the loop, which fills the rows.
    EscribeTablaParadox(registro, tiendas);
    if (!opciones.servidorNuevo.isEmpty()) {
        sa::win::IniFile ini(programa.filePath("DbTranslate.ini").toStdString());
        ini.writeString("configuracion", "SERVIDOR", opciones.servidorNuevo.toStdString());
    }
}

}  // namespace sa::oldfixture
