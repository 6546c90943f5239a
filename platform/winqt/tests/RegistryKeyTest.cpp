/*
 * Exercises registry keys and batches against the real hive functions: opening and creating, typed
 * values, and queued changes. The tests use fixed key paths and expect some of them to be absent
 * at the start, so leftovers in the hives can make them fail.
 */
#include "winqt/RegistryKey.h"

#include <gtest/gtest.h>

using namespace sa::win;

// Follows one key from absent to created, opened and removed.
TEST(RegistryKey, OpensOnlyExistingKeysAndCreatesOnRequest) {
    const QString path = "Software\\Tolvane\\StoreAdmin\\General";
    EXPECT_FALSE(RegistryKey::open(RootKey::CurrentUser, path).has_value());
    RegistryKey created = RegistryKey::create(RootKey::CurrentUser, path);
    EXPECT_TRUE(created.exists());
    EXPECT_FALSE(created.hasValues());
    // Both the leading backslash and the different case must still find the key.
    auto opened =
        RegistryKey::open(RootKey::CurrentUser, "\\SOFTWARE\\TOLVANE\\storeadmin\\GENERAL");
    ASSERT_TRUE(opened.has_value());
    // path() keeps the spelling it was asked with, less the leading backslash, while subKeyNames()
    // below reports the stored spelling.
    EXPECT_EQ(opened->path(), "SOFTWARE\\TOLVANE\\storeadmin\\GENERAL");
    EXPECT_EQ(RegistryKey(RootKey::CurrentUser, "Software\\Tolvane").subKeyNames(),
              QStringList{"StoreAdmin"});
    EXPECT_TRUE(RegistryKey(RootKey::CurrentUser, "Software\\Tolvane").remove());
    // `created` holds no state of the key, so it sees the removal made through its parent.
    EXPECT_FALSE(created.exists());
}

// Writes one value of each kind, reads them back under names in another case, then checks wrong
// types, a missing name and a deletion.
TEST(RegistryKey, ValuesRoundTripWithTheirTypes) {
    RegistryKey key(RootKey::LocalMachine,
                    QString::fromUtf8("Software\\TOLVANE\\TOLVANE-Mercalo Comercio "
                                      "Electr\xC3\xB3nico 2.0\\2.00.0.0"));
    key.writeString("RutaSistema", QString::fromUtf8("/srv/tienda electr\xC3\xB3nica/bin"));
    key.writeBool("ERPSYNC", true);
    // The largest DWord shows that the top bit survives and is not taken as a sign.
    key.writeDWord("Cuenta", 0xFFFFFFFFu);
    // The explicit length 3 is needed because the data starts with a zero byte, where a C string
    // would end.
    key.writeBinary("Datos", QByteArray("\0\1\2", 3));
    key.writeExpandString("Ruta", "%HOME%");

    EXPECT_EQ(key.readString("rutasistema"),
              QString::fromUtf8("/srv/tienda electr\xC3\xB3nica/bin"));
    EXPECT_EQ(key.readBool("erpsync"), true);
    EXPECT_EQ(key.readDWord("CUENTA"), 0xFFFFFFFFu);
    EXPECT_EQ(key.readBinary("Datos"), QByteArray("\0\1\2", 3));
    EXPECT_EQ(key.readString("Ruta"), "%HOME%");
    // The text alone would not tell ExpandString from String.
    EXPECT_EQ(key.valueType("Ruta"), RegistryType::ExpandString);

    // A value of another type is unreadable as this one, as on Windows.
    EXPECT_EQ(key.readBool("RutaSistema"), std::nullopt);
    EXPECT_EQ(key.readString("ERPSYNC"), std::nullopt);
    EXPECT_EQ(key.readString("Missing"), std::nullopt);

    EXPECT_TRUE(key.deleteValue("Datos"));
    EXPECT_FALSE(key.valueExists("datos"));
    // The names come back sorted, not in the order they were written; Datos is gone.
    EXPECT_EQ(key.valueNames(), (QStringList{"Cuenta", "ERPSYNC", "Ruta", "RutaSistema"}));
}

// Needs a CurrentUser hive without a Software key, as the check before the commit shows. The first
// test removes the Tolvane key but not its parent by name, so the two should not share a hive.
TEST(RegistryBatch, AppliesEveryChangeInOneRound) {
    RegistryBatch batch(RootKey::CurrentUser);
    batch.setString("Software\\Tolvane\\StoreAdmin\\Principal", "frmEstado", "wsNormal");
    batch.setDWord("Software\\Tolvane\\StoreAdmin\\Principal", "frmAlto", 462);
    batch.setBool("Software\\Tolvane\\StoreAdmin\\General", "WEBSYNC", false);
    batch.createKey("Software\\Tolvane\\StoreAdmin\\Zonas\\TBar");
    EXPECT_FALSE(RegistryKey(RootKey::CurrentUser, "Software").exists());  // nothing yet
    batch.commit();
    EXPECT_TRUE(batch.isEmpty());
    RegistryKey principal(RootKey::CurrentUser, "Software\\Tolvane\\StoreAdmin\\Principal");
    EXPECT_EQ(principal.readString("frmEstado"), "wsNormal");
    EXPECT_EQ(principal.readDWord("frmAlto"), 462u);
    // Comparing with false also proves that the value exists, since a missing one would give
    // nullopt.
    EXPECT_EQ(RegistryKey(RootKey::CurrentUser, "Software\\Tolvane\\StoreAdmin\\General")
                  .readBool("websync"),
              false);
    EXPECT_TRUE(
        RegistryKey(RootKey::CurrentUser, "Software\\Tolvane\\StoreAdmin\\zonas\\tbar").exists());
    // The same batch serves again after a commit, and the name's case does not matter for
    // deletion.
    batch.deleteValue("Software\\Tolvane\\StoreAdmin\\Principal", "FRMALTO");
    batch.commit();
    EXPECT_FALSE(principal.valueExists("frmAlto"));
}
