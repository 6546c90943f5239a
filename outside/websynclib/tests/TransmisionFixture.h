#pragma once
// A store folder (its database and its Envio folder, from the shipped dictionary) and a
// simulated web store with the store's affiliate connected, for the transmission
// library's tests; and helpers that call the exports as WebSync does, owning the
// malloc'ed texts they exchange.

#include "testsupport/TestSupport.h"
#include "webstore/WebStore.h"
#include "websynclib/WebSyncApi.h"

#include "tabledb/TableDb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace websync_test {

QString qpath(const std::filesystem::path& path);

// Creates the tables of `alias` ("Ventas15Tiendas", "WEBEnviar") in `folder`.
void createTables(const QString& alias, const std::filesystem::path& folder);

// A by-reference text as the exports take it.
class Texto {
public:
    explicit Texto(const std::string& text = std::string());
    ~Texto();
    Texto(const Texto&) = delete;
    Texto& operator=(const Texto&) = delete;
    char** ref() { return &m_text; }
    std::string str() const { return m_text ? m_text : ""; }

private:
    char* m_text = nullptr;
};

inline constexpr const char* kClave = "tienda1";
inline constexpr const char* kContrasena = "clave123";

struct TransmisionTest : ::testing::Test {
    sa::test::TempDir dir{"inst"};
    std::filesystem::path base = dir / "bin";
    std::filesystem::path tienda = base / "Tiendas" / "Tienda1";
    std::filesystem::path webDir = dir / "web";
    std::unique_ptr<sa::tabledb::Session> session;
    std::unique_ptr<sa::tabledb::Database> db;
    std::unique_ptr<sa::webstore::WebStore> web;

    TransmisionTest();
    ~TransmisionTest() override;

    // Places a web order of a new visitor with two lines and one payment; its key.
    QString placeOrder(const char* visitante = "V0001");
    // A product in the store, logged as StoreAdmin logs it.
    void addProduct(const char* clave, const char* descripcion, char movimiento = '+');
    long long count(const char* table);
    std::string value(const char* table, const char* keyField, const char* key, const char* field);

    // The steps as WebSync calls them; each returns the export's result and leaves its
    // reply in `reply`.
    int recibe(std::string& reply, const std::string& servidor = std::string());
    int arma(std::string& reply, const std::string& extra = std::string());
    int transmite(std::string& reply, const std::string& servidor = std::string(),
                  const std::string& extra = std::string());
    std::string servidor() const { return webDir.string(); }
};

// What the progress window callbacks saw, for the tests that register them.
struct VentanaDePrueba {
    std::vector<std::string> memo;
    int cancelarTras = -1;  // answer "cancelled" from this query on (-1: never)
    int consultas = 0;
    int pedidosDeContrasena = 0;
    int ultimaClaveExiste = -1;
    std::string respuestaClave;
    std::string respuestaContrasena;
    bool responde = false;
    WsVentanaProgreso registro();
};

}  // namespace websync_test
