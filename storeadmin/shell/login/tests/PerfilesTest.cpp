/*
 * Exercises the process-wide rights buffer and the writer of a user's rights string against a
 * `Usuarios` table with four users. The buffer outlives a single test, so a test that reads rights
 * first loads a user with LeePerfiles. The writer is checked by a round trip: TPerfil stores a
 * string, then LeePerfiles brings it back into the buffer. Failures are observed through the
 * recorded message boxes.
 */
#include "login/Perfiles.h"

#include "RegistroPrueba.h"
#include "messages/testing/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace sa::storeadmin;
using namespace sa::storeadmin::prueba;

namespace {

const QString kMenos = QStringLiteral("Existen menos perfiles que el solicitado");
const QString kSinTabla = QStringLiteral("No se ha inicializado la tabla de perfiles");

// Rights granted at exactly the given positions, "F" elsewhere, `largo` characters.
QString perfilCon(std::initializer_list<int> posiciones, int largo = kNumPerfiles) {
    // Each position has to be below `largo`, since the characters are set in place.
    QString p(largo, u'F');
    for (int i : posiciones)
        p[i] = u'V';
    return p;
}

class Perfiles : public ::testing::Test {
protected:
    void SetUp() override {
        r.agrega({"000", "ADMINISTRADOR", "A", "KESTO4", hashRapido("K"), true,
                  QString(kNumPerfiles, u'V'), -1});
        // Positions 0 and 179 are the two ends of the string, so a shift by one or a wrong upper
        // limit shows up in the list of granted positions.
        r.agrega({"001", "CAJERO", "U", "CAJA", hashRapido("K"), true,
                  perfilCon({perfil::NuevaTienda, perfil::TransmitirRecibir, perfil::Pagos,
                             perfil::EliminarEnvio, 179}),
                  -1});
        // Granted everywhere it has a position, but only 50 of them.
        r.agrega({"002", "CORTO", "U", "CORTO", hashRapido("K"), true, QString(50, u'V'), -1});
        // Lower-case "v" and blanks grant nothing.
        r.agrega({"003", "RARO", "U", "RARO", hashRapido("K"), true,
                  QStringLiteral("vV V") + QString(176, u'v'), -1});
        AsignaTablaPerfiles(&r.usuarios());
    }
    // The buffer's source is a pointer into this fixture's registry, so it is cleared before the
    // registry is destroyed.
    void TearDown() override { AsignaTablaPerfiles(nullptr); }

    // Positions granted in the buffer.
    static std::vector<int> otorgados() {
        // Asks for positions 0 to 179 alone, so collecting them raises no box and the box counts
        // belong to the call being tested.
        std::vector<int> v;
        for (int i = 0; i < kNumPerfiles; ++i)
            if (TienePerfil(i))
                v.push_back(i);
        return v;
    }

    Registro r;
    sa::ui::ScriptedMessages boxes;
};

}  // namespace

TEST_F(Perfiles, EachPositionIsReadOnItsOwn) {
    LeePerfiles("001");
    EXPECT_EQ(otorgados(), (std::vector<int>{0, 22, 61, 166, 179}));
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(Perfiles, OnlyAnUpperCaseVGrants) {
    LeePerfiles("003");
    // In "vV V" the capitals stand at 1 and 3; position 0 is a small v, 2 a blank, and 4 to 179
    // are small v's again.
    EXPECT_EQ(otorgados(), (std::vector<int>{1, 3}));
}

TEST_F(Perfiles, PositionsPastAShortStringAreNotGranted) {
    LeePerfiles("002");
    std::vector<int> primeros50(50);
    std::iota(primeros50.begin(), primeros50.end(), 0);
    EXPECT_EQ(otorgados(), primeros50);
    // The 50 stored characters are followed by 130 "F", which brings the buffer back to its 180.
    EXPECT_EQ(PerfilesActuales(), QString(50, u'V') + QString(130, u'F'));
}

TEST_F(Perfiles, AnUnknownUserGetsNoRights) {
    // Loading full rights first proves that the unknown user wipes the buffer, not that it was
    // empty to begin with.
    LeePerfiles("000");
    ASSERT_EQ(otorgados().size(), std::size_t(kNumPerfiles));
    LeePerfiles("999");
    EXPECT_TRUE(otorgados().empty());
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(Perfiles, PositionsOutsideTheStringAreRefused) {
    LeePerfiles("000");
    EXPECT_FALSE(TienePerfil(-1));
    EXPECT_EQ(boxes.count(), 0u);
    // 180 is the first position past the end and raises a box, while the negative one above was
    // refused silently.
    EXPECT_FALSE(TienePerfil(180));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, kMenos);
    EXPECT_EQ(boxes.last().kind, sa::ui::MessageKind::None);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("TOLVANE Mercalo Comercio Electrónico"));
    PonTituloAplicacion("0-Tienda Ejemplo -TOLVANE Mercalo Comercio Electrónico");
    // The call is made for its box: the caption must be the title in force now, not the one of the
    // earlier box.
    TienePerfil(200);
    EXPECT_EQ(boxes.last().caption,
              QStringLiteral("0-Tienda Ejemplo -TOLVANE Mercalo Comercio Electrónico"));
    // The title is shared by the whole process, so the default goes back for the tests that
    // follow.
    PonTituloAplicacion("TOLVANE Mercalo Comercio Electrónico");
}

TEST_F(Perfiles, WithoutATableTheBufferStaysAsItWas) {
    LeePerfiles("001");
    AsignaTablaPerfiles(nullptr);
    // User 000 holds all 180 rights, so a load that went through in spite of the missing table
    // would show in the list below.
    LeePerfiles("000");
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, kSinTabla);
    EXPECT_EQ(otorgados(), (std::vector<int>{0, 22, 61, 166, 179}));
}

TEST_F(Perfiles, ATableThatCannotBeReadGrantsNothing) {
    // Starts from full rights, so the empty list at the end shows that a failed read takes them
    // away.
    LeePerfiles("000");
    sa::tabledb::Table ausente(r.database(), "NOEXISTE");
    AsignaTablaPerfiles(&ausente);
    LeePerfiles("000");
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("Ocurrió un error al leer los perfiles del usuario"));
    EXPECT_TRUE(otorgados().empty());
}

TEST_F(Perfiles, ReadingOpensAClosedTable) {
    r.usuarios().close();
    LeePerfiles("001");
    EXPECT_TRUE(r.usuarios().isOpen());
    EXPECT_TRUE(TienePerfil(perfil::Pagos));
}

TEST_F(Perfiles, TPerfilWritesTheGrantedPositionsIntoTheUsersRow) {
    TPerfil escritor;
    EXPECT_EQ(escritor.Perfil(), QString(kNumPerfiles, u' '));
    EXPECT_EQ(escritor.Usuario, QStringLiteral("000"));
    escritor.AsignaTabla(&r.usuarios());
    // This row starts with "V" at 0 to 49; the result 0, 20 and 40 therefore shows that Graba
    // replaces the string and does not merge into it.
    escritor.Usuario = "002";
    escritor.AsignaPerfil(perfil::NuevaTienda, true);
    escritor.AsignaPerfil(perfil::Sincronizar, true);
    escritor.AsignaPerfil(perfil::Sincronizar + 1, false);
    escritor.AsignaPerfil(perfil::Configuracion, true);
    // A negative position changes nothing and raises no box, as the count of 0 below confirms.
    escritor.AsignaPerfil(-1, true);
    escritor.Graba();
    EXPECT_EQ(boxes.count(), 0u);
    LeePerfiles("002");
    EXPECT_EQ(otorgados(), (std::vector<int>{0, 20, 40}));
    // Positions never set stay blank (not granted), position 21 is "F"; past the last
    // position set the stored text ends, and reads as "F".
    EXPECT_EQ(PerfilesActuales().mid(19, 4), QStringLiteral(" VF "));
    // Positions 40 to 179 are 140 characters: the last "V" and 139 "F" filled in on reading.
    EXPECT_EQ(PerfilesActuales().mid(40), QStringLiteral("V") + QString(139, u'F'));
}

TEST_F(Perfiles, TPerfilReportsWhatItCannotWrite) {
    TPerfil escritor;
    // Provokes three failures in turn: no table, position 180, and a user without a row. The texts
    // are compared in that order.
    escritor.Graba();
    escritor.AsignaPerfil(180, true);
    escritor.AsignaTabla(&r.usuarios());
    escritor.Usuario = "009";
    escritor.Graba();
    std::vector<QString> textos;
    for (const auto& b : boxes.boxes())
        textos.push_back(b.text);
    EXPECT_EQ(textos, (std::vector<QString>{kSinTabla, kMenos, "No existe el usuario 009"}));
}

TEST_F(Perfiles, TPerfilCannotWriteARowHeldByAnotherStation) {
    // A second session on the same folder plays the other station; its edit() keeps row 001 locked
    // until cancel().
    sa::tabledb::Session otra(QStringLiteral("OtraEstacion"));
    sa::tabledb::Database db(otra, QString::fromStdString(r.folder().string()));
    sa::tabledb::Table usuarios(db, "Usuarios");
    usuarios.open();
    ASSERT_TRUE(usuarios.findKey({"001"}));
    usuarios.edit();

    // Two short retries let the blocked write give up quickly.
    r.session().setLockRetries({2, std::chrono::milliseconds(10)});
    TPerfil escritor;
    escritor.AsignaTabla(&r.usuarios());
    escritor.Usuario = "001";
    escritor.AsignaPerfil(perfil::Configuracion, true);
    escritor.Graba();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("Ocurrió un error al escribir los perfiles del usuario"));
    // Frees the row before it is read again; position 40 was not among the rights of 001, so
    // finding it granted would mean the write had got through.
    usuarios.cancel();
    LeePerfiles("001");
    EXPECT_FALSE(TienePerfil(perfil::Configuracion));
}
