/*
 * Checks the scrambler against values worked out by hand, by round trips over many texts, and at
 * its limits. The byte-level tests go through codifica and decodifica, while the last tests use
 * the QString functions and so include the Windows-1252 conversion. Random texts come from
 * generators with fixed seeds, so a failing case comes back on the next run.
 */
#include "contrasena/CodificaContrasena.h"

#include <gtest/gtest.h>

#include <random>

using namespace sa::storeadmin;

namespace {

std::string codifica(std::string_view t) {
    return CodificaBytes(t, ModoContrasena::Codifica);
}
std::string decodifica(std::string_view t) {
    return CodificaBytes(t, ModoContrasena::Decodifica);
}

// A text of `n` bytes in 32..253 drawn from `random`.
std::string textoAlAzar(std::mt19937& random, std::size_t n) {
    // The distribution draws int because the standard does not define it for character types; the
    // cast then narrows a value that fits one byte.
    std::uniform_int_distribution<int> byte(kMinimoCodificable, kMaximoCodificable);
    std::string t(n, ' ');
    for (char& c : t)
        c = static_cast<char>(byte(random));
    return t;
}

}  // namespace

// Worked out from the transform: k = {47, 13, 91, 5, 68, 29}, r starts at 7.
//   "A" (65): 32 + (33 + 47 + 7) mod 222 = 119 'w'; r := (7*7 + 65) mod 11 = 4
//   "B" (66) at position 2: 32 + (34 - 13 + 4) mod 222 = 57 '9'
//   0xC8 (200): 32 + (168 + 47 + 7) mod 222 = 32, a trailing blank, stored as 254
//   " " (32) twice: 32 + (0 + 47 + 7) = 86 'V'; r := (49 + 32) mod 11 = 4;
//                   32 + (0 - 13 + 4) mod 222 = 32 + 213 = 245
TEST(CodificaContrasena, ScramblesTextsAsWorkedOutByHand) {
    const struct {
        std::string claro, codificado;
    } casos[] = {
        {"", ""}, {"A", "w"}, {"AB", "w9"}, {"\xC8", "\xFE"}, {"  ", "V\xF5"},
    };
    // Both directions are checked. For byte 254 the way back is: 254 becomes 32, then (0 - 47 - 7)
    // mod 222 = 168, and 168 + 32 = 200, the original 0xC8.
    for (const auto& c : casos) {
        EXPECT_EQ(codifica(c.claro), c.codificado) << c.claro;
        EXPECT_EQ(decodifica(c.codificado), c.claro) << c.claro;
    }
}

TEST(CodificaContrasena, EveryAllowedByteRoundTripsAtEveryPositionAndRunningValue) {
    std::mt19937 random(1128);
    // Prefixes of 0..79 bytes put the byte at every position (hence every key entry
    // and sign) behind many different running values.
    for (int b = kMinimoCodificable; b <= kMaximoCodificable; ++b) {
        // Since 7 mod 6 = 1, each step moves to the next key entry: the twelve prefix lengths 0,
        // 7, ..., 77 pass through the six entries twice.
        for (std::size_t antes = 0; antes < kLongitudMaximaContrasena; antes += 7) {
            // The tail is never longer than the room left, so no text exceeds 80 bytes and gets
            // cut, which would fail the size check. With 77 bytes before, 2 % 5 = 2 follow and the
            // total is exactly 80.
            const std::size_t despues = (kLongitudMaximaContrasena - antes - 1) % 5;
            std::string t =
                textoAlAzar(random, antes) + static_cast<char>(b) + textoAlAzar(random, despues);
            const std::string c = codifica(t);
            ASSERT_EQ(c.size(), t.size());
            ASSERT_EQ(decodifica(c), t) << "byte " << b << " at " << antes + 1;
            ASSERT_EQ(codifica(t), c) << "equal texts scramble equally";
        }
    }
}

TEST(CodificaContrasena, ScrambledTextsHoldBytes32To253AndBlanksOnlyAsA254Tail) {
    std::mt19937 random(4105);
    for (int i = 0; i < 5000; ++i) {
        // Lengths run through 1..80 in turn, so 5000 rounds visit each length at least 62 times.
        const std::string t = textoAlAzar(random, 1 + i % kLongitudMaximaContrasena);
        const std::string c = codifica(t);
        std::size_t cola = c.size();
        while (cola > 0 && static_cast<unsigned char>(c[cola - 1]) == kBlancoFinal)
            --cola;
        // A blank inside the text is allowed, but one directly before the tail would be a trailing
        // blank that was not turned into 254.
        ASSERT_TRUE(cola == 0 || c[cola - 1] != ' ') << "a blank left before the 254 tail";
        for (std::size_t j = 0; j < cola; ++j) {
            const auto u = static_cast<unsigned char>(c[j]);
            ASSERT_GE(u, kMinimoCodificable);
            ASSERT_LE(u, kMaximoCodificable);
        }
        ASSERT_EQ(decodifica(c), t);
    }
}

TEST(CodificaContrasena, ATextEndingInScrambledBlanksSurvivesAFieldThatTrimsBlanks) {
    // The one last byte after "CLAVE" whose scrambled form is a blank.
    std::string t;
    // For a fixed prefix the last step maps the 222 bytes one to one, so exactly one candidate
    // fits. Here the running value after "CLAVE" is 0 and position 6 subtracts 29, so byte 61
    // ('=') gives 32 + (29 - 29) = 32, stored as 254.
    for (int b = kMinimoCodificable; b <= kMaximoCodificable && t.empty(); ++b) {
        const std::string candidato = "CLAVE" + std::string(1, static_cast<char>(b));
        if (static_cast<unsigned char>(codifica(candidato).back()) == kBlancoFinal)
            t = candidato;
    }
    // Without this check an empty t would pass the final comparison without testing anything.
    ASSERT_FALSE(t.empty());
    std::string c = codifica(t);
    while (!c.empty() && c.back() == ' ')
        c.pop_back();  // what a trimming field does
    EXPECT_EQ(decodifica(c), t);
}

TEST(CodificaContrasena, CutsTextsAt80Characters) {
    const std::string largo(100, 'X');
    // Key entry, sign and running value depend only on the position and earlier bytes, so dropping
    // the end leaves the first 80 results unchanged.
    EXPECT_EQ(codifica(largo), codifica(largo.substr(0, 80)));
    EXPECT_EQ(decodifica(codifica(largo)), largo.substr(0, 80));
}

TEST(CodificaContrasena, RefusesWhatItCannotCarry) {
    // The NUL text is built by count because a string made from the literal "\0" would be empty,
    // and an empty text is accepted.
    for (const std::string& t :
         {std::string("A\x1F"), std::string("\xFE"), std::string("B\xFF"), std::string(1, '\0')})
        EXPECT_THROW(codifica(t), ContrasenaError) << int(static_cast<unsigned char>(t.back()));
    // A 254 before the end, or a byte outside the scrambled range.
    EXPECT_THROW(decodifica("\xFE"
                            "A"),
                 ContrasenaError);
    EXPECT_THROW(decodifica("A\x10"), ContrasenaError);
    EXPECT_THROW(CodificaContrasena(QStringLiteral("中文"), ModoContrasena::Codifica),
                 ContrasenaError);
    // The two refusals differ: the first character has no Windows-1252 byte, while the tab has
    // one, 9, below the minimum of 32. The euro sign is byte 128 and passes.
    EXPECT_FALSE(EsCodificable(QStringLiteral("中")));
    EXPECT_FALSE(EsCodificable(QStringLiteral("\t")));
    EXPECT_TRUE(EsCodificable(QStringLiteral("ÑANDÚ €")));
}

TEST(CodificaContrasena, TextsGoThroughWindows1252) {
    const QString claro = QStringLiteral("ÑANDÚ €5");
    const QString codificado = CodificaContrasena(claro, ModoContrasena::Codifica);
    EXPECT_EQ(codificado.size(), claro.size());
    EXPECT_NE(codificado, claro);
    EXPECT_EQ(CodificaContrasena(codificado, ModoContrasena::Decodifica), claro);
    // This is the byte 200 case again, now as text: È is 200 in Windows-1252, and the resulting
    // 254 reads back as þ.
    EXPECT_EQ(CodificaContrasena(QStringLiteral("È"), ModoContrasena::Codifica),
              QStringLiteral("þ"));
}
