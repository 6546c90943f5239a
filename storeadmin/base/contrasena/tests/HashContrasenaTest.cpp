/*
 * Checks the stored form of new hashes, agreement with hashes made by another implementation,
 * salting, and the refusal of malformed texts. The fixed hashes pin the derivation itself: a round
 * trip alone would still pass if making and checking changed in the same way.
 */
#include "contrasena/HashContrasena.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QStringList>

using namespace sa::storeadmin;

namespace {

// Made with another PBKDF2-HMAC-SHA256 implementation: salt bytes 0..15, 1000
// iterations, 32-byte key.
const QString kKesto4 = QStringLiteral(
    "pbkdf2-sha256$1000$AAECAwQFBgcICQoLDA0ODw==$yPhrEQHUjeBxTwINBZW5BMCEeQXf7J6RF3oZlDT4CN8=");
const QString kEneU = QStringLiteral(
    "pbkdf2-sha256$1000$AAECAwQFBgcICQoLDA0ODw==$hEfYGV7DM0ZH/dzGsKy+Acm8ti2WkJi6vd14GbPrORY=");

}  // namespace

TEST(HashContrasena, NewHashesUse100000IterationsA16ByteSaltAndFitTheField) {
    const QString h = HashContrasena(QStringLiteral("KESTO4"));
    const QStringList partes = h.split(u'$');
    ASSERT_EQ(partes.size(), 4);
    EXPECT_EQ(partes[0], QStringLiteral("pbkdf2-sha256"));
    EXPECT_EQ(partes[1], QStringLiteral("100000"));
    EXPECT_EQ(QByteArray::fromBase64(partes[2].toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(partes[3].toLatin1()).size(), 32);
    // The actual length is 13 + 1 + 6 + 1 + 24 + 1 + 44 = 90: scheme, count, salt and key in
    // base64, and three separators.
    EXPECT_LE(h.size(), 128);
    EXPECT_TRUE(VerificaContrasena(QStringLiteral("KESTO4"), h));
}

TEST(HashContrasena, ChecksHashesMadeElsewhereInTheSameForm) {
    EXPECT_TRUE(VerificaContrasena(QStringLiteral("KESTO4"), kKesto4));
    EXPECT_FALSE(VerificaContrasena(QStringLiteral("kesto4"), kKesto4));
    EXPECT_FALSE(VerificaContrasena(QStringLiteral("KESTO"), kKesto4));
    // Ñ takes two bytes in UTF-8, so three bytes are hashed here; a one-byte encoding would give
    // another key and fail.
    EXPECT_TRUE(VerificaContrasena(QStringLiteral("ÑU"), kEneU));  // UTF-8 bytes
}

TEST(HashContrasena, EachHashHasItsOwnSalt) {
    // The count of 1000 is not the default, so the checks below pass only if it is read back from
    // the text.
    const QString a = HashContrasena(QStringLiteral("CLAVE"), 1000);
    const QString b = HashContrasena(QStringLiteral("CLAVE"), 1000);
    EXPECT_NE(a, b);
    EXPECT_TRUE(VerificaContrasena(QStringLiteral("CLAVE"), a));
    EXPECT_TRUE(VerificaContrasena(QStringLiteral("CLAVE"), b));
    // A null QString is hashed as an empty password and simply fails to match.
    EXPECT_FALSE(VerificaContrasena(QString(), a));
}

TEST(HashContrasena, AStoredTextThatIsNoHashNeverMatches) {
    const QString salt = QStringLiteral("AAECAwQFBgcICQoLDA0ODw==");
    const QString key = QStringLiteral("yPhrEQHUjeBxTwINBZW5BMCEeQXf7J6RF3oZlDT4CN8=");
    // Most rows spoil one part of kKesto4 and type its real password, so the refusal comes from
    // the form and not from a wrong password. "AAEC" is valid base64 but decodes to 3 bytes, which
    // tests the length check apart from the decoding.
    const struct {
        const char* what;
        QString stored;
        QString typed;
    } casos[] = {
        {"empty", QString(), QString()},
        {"a password kept in clear", QStringLiteral("KESTO4"), QStringLiteral("KESTO4")},
        {"another scheme", "pbkdf2-sha1$1000$" + salt + "$" + key, "KESTO4"},
        {"no iterations", "pbkdf2-sha256$0$" + salt + "$" + key, "KESTO4"},
        {"too many iterations", "pbkdf2-sha256$99999999$" + salt + "$" + key, "KESTO4"},
        {"iterations with a sign", "pbkdf2-sha256$+1000$" + salt + "$" + key, "KESTO4"},
        {"bad base64", "pbkdf2-sha256$1000$" + salt + "$***", "KESTO4"},
        {"short salt", "pbkdf2-sha256$1000$AAEC$" + key, "KESTO4"},
        {"short key", "pbkdf2-sha256$1000$" + salt + "$AAEC", "KESTO4"},
        {"extra part", "pbkdf2-sha256$1000$" + salt + "$" + key + "$", "KESTO4"},
    };
    for (const auto& c : casos) {
        EXPECT_FALSE(VerificaContrasena(c.typed, c.stored)) << c.what;
        EXPECT_FALSE(EsHashContrasena(c.stored)) << c.what;
    }
    // The intact hash is accepted, which shows that the refusals above come from the changed
    // parts.
    EXPECT_TRUE(EsHashContrasena(kKesto4));
}
