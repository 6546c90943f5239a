/*
 * Checks the profile string of a user, 180 characters with one position per right: "V" for
 * granted, "F" for an item left unticked and blank where there is no item. MarcasPorOmision gives
 * the starting marks of a classification, CadenaPerfil turns marks into the string and
 * MarcasDeCadena reads them back. PosicionesMarcables is the list of positions that can carry a
 * mark. The last tests cover the characters admitted in keys and the letters and texts of the
 * classifications.
 */
#include "usuarios/PerfilUsuario.h"

#include <gtest/gtest.h>

using namespace sa::storeadmin::usuarios;

namespace {

QString blancos(int n) {
    return QString(n, u' ');
}

}  // namespace

TEST(CadenaPerfil, AnAdministratorGetsEveryPosition) {
    // Marks make no difference for an administrator: with none or with two, the whole string is
    // "V", even at positions that have no item.
    EXPECT_EQ(CadenaPerfil(Clasificacion::Administrador, {}), QString(180, u'V'));
    EXPECT_EQ(CadenaPerfil(Clasificacion::Administrador, {1, 20}), QString(180, u'V'));
}

TEST(CadenaPerfil, ASellersDefaultsGiveTheStringWorkedOutByHand) {
    // Position 0 "V"; the items' positions "V" or "F"; every other position blank.
    const QString esperada = QStringLiteral("V") + "F" + blancos(18) + "FFFFFFFF" + blancos(12) +
                             "FFFFFFV" + blancos(13) + "VFFFFF" + blancos(14) + "VFFVFFFFFFFFFF" +
                             blancos(6) + "VFFF" + blancos(16) + "FFF" + blancos(17) + "VFFF" +
                             blancos(16) + "FFFFFFF" + blancos(13);
    // Guards the hand-made string itself. Its blank runs make the blocks start at 1, 20, 40, 60,
    // 80, 100, 120, 140 and 160, so the "V" that ends "FFFFFFV" stands at 40 + 6 = 46, one of the
    // seller's default marks.
    ASSERT_EQ(esperada.size(), 180);
    EXPECT_EQ(CadenaPerfil(Clasificacion::Vendedor, MarcasPorOmision(Clasificacion::Vendedor)),
              esperada);
}

TEST(CadenaPerfil, OtherWithoutMarksHasOnlyTheNewStoreRight) {
    const QString s = CadenaPerfil(Clasificacion::Otro, {});
    // Together with the next check this places the single "V" at position 0, which is written
    // without any mark.
    EXPECT_EQ(s.count(u'V'), 1);
    EXPECT_EQ(s.left(1), QStringLiteral("V"));
    EXPECT_EQ(s.count(u'F'), PosicionesMarcables().size());
}

TEST(CadenaPerfil, UncheckingADependentsGovernorLeavesItFalse) {
    // Position 21 counts only when 20 is marked too, and 23 only with 22. A mark on the dependent
    // alone is written as "F", not refused.
    const struct {
        QSet<int> marcas;
        int posicion;
        QString esperado;
    } casos[] = {
        {{21}, 21, "F"},      // "Configurar" without "Sincronizar"
        {{20, 21}, 21, "V"},  // both ticked
        {{23}, 23, "F"},      // transmission "Configurar" without "Transmitir y recibir"
        {{22, 23}, 23, "V"}, {{24}, 24, "V"},  // the other transmission items are independent
    };
    for (const auto& c : casos)
        EXPECT_EQ(CadenaPerfil(Clasificacion::Supervisor, c.marcas).mid(c.posicion, 1), c.esperado)
            << c.posicion;
}

TEST(MarcasPorOmision, EachClassificationBringsItsDefaults) {
    const QList<int> todas = PosicionesMarcables();
    const struct {
        Clasificacion c;
        QSet<int> esperadas;
    } casos[] = {
        {Clasificacion::Administrador, {}},
        {Clasificacion::Vendedor, {46, 60, 80, 83, 100, 140}},
        {Clasificacion::Supervisor, QSet<int>(todas.begin(), todas.end())},
        {Clasificacion::Otro, {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(MarcasPorOmision(c.c), c.esperadas) << LetraClasificacion(c.c).toStdString();
}

TEST(PosicionesMarcables, TheTenListsCoverTheirPositionsOnce) {
    const QList<int> p = PosicionesMarcables();
    // One term per list, 54 positions in all.
    EXPECT_EQ(p.size(), 1 + 2 + 6 + 7 + 6 + 14 + 4 + 3 + 4 + 7);
    // A set drops duplicates, so equal sizes mean that no position is in two lists.
    EXPECT_EQ(QSet<int>(p.begin(), p.end()).size(), p.size());
    EXPECT_FALSE(p.contains(0));
    EXPECT_EQ(GruposPerfil().size(), 10u);
}

TEST(MarcasDeCadena, ReadsBackWhatWasWritten) {
    // 21 is accompanied by 20 on purpose: alone it would be written as "F" and would not come
    // back. 166 is the last position that can be marked.
    const QSet<int> marcas{1, 20, 21, 43, 46, 166};
    EXPECT_EQ(MarcasDeCadena(CadenaPerfil(Clasificacion::Otro, marcas)), marcas);
    // Position 0 is not reported as a mark, and a string shorter than 180 characters is accepted.
    EXPECT_TRUE(MarcasDeCadena(QStringLiteral("V")).isEmpty());
}

TEST(CaracterAdmitido, RefusesBlanksAndThePunctuationOfTheKeys) {
    // 161 and 191 are the inverted exclamation and question marks.
    for (QChar c : QStringLiteral(" !\"#$%&'()*+,./?@[\\]{}") + QChar(161) + QChar(191))
        EXPECT_FALSE(CaracterAdmitido(c)) << int(c.unicode());
    for (QChar c : QStringLiteral("09AZaz-:;<=>^_|~Ñ"))
        EXPECT_TRUE(CaracterAdmitido(c)) << int(c.unicode());
}

TEST(Clasificacion, LettersAndTextsGoBothWays) {
    const struct {
        Clasificacion c;
        const char* letra;
        const char* texto;
    } casos[] = {
        {Clasificacion::Administrador, "A", "Administrador"},
        {Clasificacion::Vendedor, "V", "Vendedor"},
        {Clasificacion::Supervisor, "S", "Supervisor"},
        {Clasificacion::Otro, "O", "Otro"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(LetraClasificacion(c.c), QLatin1String(c.letra));
        EXPECT_EQ(ClasificacionDeLetra(QLatin1String(c.letra)), c.c);
        EXPECT_EQ(TextoClasificacion(QLatin1String(c.letra)), QLatin1String(c.texto));
    }
    // A letter outside the four known ones reads as "Otro".
    EXPECT_EQ(TextoClasificacion(QStringLiteral("U")), QStringLiteral("Otro"));
}
