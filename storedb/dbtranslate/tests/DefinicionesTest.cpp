/*
 * Checks how an old table's definition becomes one the table database accepts: names corrected,
 * sizes capped, indexes carried over or dropped. CorrigeNombre is tried alone on a table of names,
 * then TraduceDefinicion on whole definitions through a helper that keeps the result beside the
 * log lines. The log is checked as closely as the result, since some changes must be told and
 * others made silently.
 */
#include "dbtranslate/Definiciones.h"

#include <gtest/gtest.h>

using namespace sa::dbtranslate;
using sa::tabledb::FieldType;
using sa::tabledb::IndexOptions;

namespace {

struct Resultado {
    sa::tabledb::TableDef def;
    QStringList bitacora;
};

// The callback appends to the same Resultado that receives the definition, so the lines stay in
// the order they were told.
Resultado traduce(const TablaOrigen& origen) {
    Resultado r;
    r.def = TraduceDefinicion(origen, QStringLiteral("Clientes"),
                              [&](const QString& linea) { r.bitacora << linea; });
    return r;
}

}  // namespace

TEST(CorrigeNombre, FixesNamesAsTheTableDatabaseTakesThem) {
    // One character over the limit of 60, so the expected name loses just its last N.
    const QString largo(61, u'N');
    const struct {
        QString nombre;
        bool campo;
        QString esperado;
        QString linea;  // empty: nothing logged
    } casos[] = {
        {"2DO", true, "A2DO",
         "\t    El nombre del campo 2DO en la tabla T.DB no inicia con una letra, renombrado "
         "como A2DO..."},
        {"1X", false, "A1X",
         "\t    El nombre del indice 1X en la tabla T.DB no inicia con una letra, se renombro "
         "como A1X..."},
        {"RecordID", true, "_RecordID", ""},
        {"recordhash", true, "_recordhash", ""},
        // The table database's own row names: a column of that name would stand in
        // for the row number in every statement on the table.
        {"ROWID", true, "_ROWID", ""},
        {"oid", true, "_oid", ""},
        {"_rowid_", true, "A_rowid_",
         "\t    El nombre del campo _rowid_ en la tabla T.DB no inicia con una letra, "
         "renombrado como A_rowid_..."},
        {"OIDS", true, "OIDS", ""},
        {"RecordID", false, "RecordID", ""},
        {largo, true, QString(60, u'N'),
         "\t    El nombre del campo " + largo +
             " en la tabla T.DB excede la longitud maxima del nombre que es de 60, truncado..."},
        {"", false, "", ""},
        {"NOMBRE", true, "NOMBRE", ""},
    };
    for (const auto& c : casos) {
        QStringList bitacora;
        EXPECT_EQ(
            CorrigeNombre(c.nombre, c.campo, "T.DB", [&](const QString& l) { bitacora << l; }),
            c.esperado)
            << c.nombre.toStdString();
        // An empty linea demands silence, not merely a different text: the reserved names gain
        // their underscore without a log line, while a bad first character or a cut is told in
        // exactly one.
        if (c.linea.isEmpty())
            EXPECT_TRUE(bitacora.isEmpty()) << c.nombre.toStdString();
        else
            EXPECT_EQ(bitacora, QStringList{c.linea}) << c.nombre.toStdString();
    }
}

TEST(TraduceDefinicion, CapsSizesAndDropsTheSizeOfBlobs) {
    const Resultado r = traduce({"Clientes.DB",
                                 {{"NOMBRE", FieldType::String, 600},
                                  {"CORTO", FieldType::String, 20},
                                  {"MONTO", FieldType::BCD, 6},
                                  {"TASA", FieldType::BCD, 2},
                                  {"NOTAS", FieldType::Memo, 240},
                                  {"FOTO", FieldType::Graphic, 10}},
                                 {}});
    // No field is dropped, so each size below can be checked by its place in the source list.
    ASSERT_EQ(r.def.fields.size(), 6);
    EXPECT_EQ(r.def.fields[0].size, 512);
    EXPECT_EQ(r.def.fields[1].size, 20);
    EXPECT_EQ(r.def.fields[2].size, 4);
    EXPECT_EQ(r.def.fields[3].size, 2);
    EXPECT_EQ(r.def.fields[4].size, 0);
    EXPECT_EQ(r.def.fields[5].size, 0);
    // The whole log is compared, in field order: NOMBRE (600 to 512) and MONTO (6 decimals to 4)
    // are told, while the sizes of NOTAS and FOTO go to 0 without a line.
    EXPECT_EQ(r.bitacora,
              (QStringList{"\t    La longitud del campo NOMBRE en la tabla Clientes.DB excede la "
                           "longitud maxima del campo que es de 512, truncado...",
                           "\t    Los decimales del campo MONTO en la tabla de origen Clientes.DB "
                           "excede el numero maximo de decimales BCD (4), truncado... "}));
}

TEST(TraduceDefinicion, CarriesIndexesOverRenamedFieldsAndSimpleExpressions) {
    IndexOptions expresion;
    expresion.expression = true;
    IndexOptions primario;
    primario.primary = true;
    IndexOptions noMantenido;
    noMantenido.nonMaintained = true;
    noMantenido.caseInsensitive = true;
    const Resultado r = traduce({"Clientes.DB",
                                 {{"2DO", FieldType::String, 5},
                                  {"CLAVE", FieldType::String, 5},
                                  {"NOMBRE", FieldType::String, 60},
                                  {"RecordID", FieldType::Integer, 0}},
                                 {{"", {"2DO"}, "", primario},
                                  {"POR_CLAVE", {}, "CLAVE + NOMBRE", expresion},
                                  {"MAYUS", {}, "UPPER(NOMBRE)", expresion},
                                  {"RESTA", {}, "CLAVE-NOMBRE", expresion},
                                  {"POR_ID", {"RecordID", "2DO"}, "", noMantenido}}});
    ASSERT_EQ(r.def.fields.size(), 4);
    EXPECT_EQ(r.def.fields[0].name, "A2DO");
    EXPECT_EQ(r.def.fields[3].name, "_RecordID");
    // Five indexes go in and three come out: MAYUS (a function call) and RESTA (a subtraction) are
    // dropped, so POR_ID moves from place 4 to place 2.
    ASSERT_EQ(r.def.indexes.size(), 3);
    EXPECT_EQ(r.def.indexes[0].name, "");
    EXPECT_EQ(r.def.indexes[0].fieldsText(), "A2DO");
    EXPECT_TRUE(r.def.indexes[0].options.primary);
    EXPECT_EQ(r.def.indexes[1].name, "POR_CLAVE");
    // A sum of plain fields becomes an ordinary index on those fields in the same order: "CLAVE +
    // NOMBRE" gives "CLAVE;NOMBRE", and the expression flag is cleared.
    EXPECT_EQ(r.def.indexes[1].fieldsText(), "CLAVE;NOMBRE");
    EXPECT_FALSE(r.def.indexes[1].options.expression);
    // Index fields must follow the renaming of the table's fields; with the old names the index
    // would point at columns that no longer exist.
    EXPECT_EQ(r.def.indexes[2].fieldsText(), "_RecordID;A2DO");
    // Options are not copied whole: nonMaintained was set in the source and is cleared, while
    // caseInsensitive is kept.
    EXPECT_FALSE(r.def.indexes[2].options.nonMaintained);
    EXPECT_TRUE(r.def.indexes[2].options.caseInsensitive);
    EXPECT_TRUE(
        r.bitacora.contains("\t    Indice MAYUS en la tabla origen Clientes.DB no traducido..."));
    EXPECT_TRUE(
        r.bitacora.contains("\t    Indice RESTA en la tabla origen Clientes.DB no traducido..."));
    // Indexes are worked out before fields, and told in that order.
    ASSERT_FALSE(r.bitacora.isEmpty());
    // The primary index on 2DO comes before MAYUS, so this also shows that correcting a name
    // inside an index's field list logs nothing ahead of it.
    EXPECT_TRUE(r.bitacora.first().contains("Indice MAYUS"));
}
