#pragma once
// The rights string of StoreAdmin's users and the process-wide rights buffer.
//
// Layout. Each user row of `Usuarios` (stores registry) carries in `PERFIL` a string
// of 180 positions, 0 to 179, one character each: "V" grants the right at that
// position, anything else (an "F", a blank, a position past the stored text) does
// not. The positions are listed in `perfil::` below; the others are unused and are
// "V" only for administrators.
//
// The buffer. One array of 180 characters for the whole process holds the rights of
// the user last loaded by LeePerfiles (after opening a store: who logged in; after a
// new store: "000"; after an unlock: who unlocked). Every action asks it by position
// with TienePerfil at the moment it runs. The buffer is read from the `Usuarios`
// table set with AsignaTablaPerfiles; that table belongs to the central data module,
// which must clear the reference (AsignaTablaPerfiles(nullptr)) before the table
// goes. GUI thread only.
//
// TPerfil is the writer of one user's string (the users administration): a buffer
// of 180 blanks that AsignaPerfil sets to "V" or "F" and Graba writes into that
// user's row.
//
// The boxes shown here are plain boxes (no icon) captioned with the application's
// title, as the system shows them; the main window keeps that title up to date
// (PonTituloAplicacion) as it changes its caption.

#include <QString>

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin {

inline constexpr int kNumPerfiles = 180;

// The rights positions, named after the users administration's check lists.
namespace perfil {
inline constexpr int NuevaTienda = 0;  // always "V" for non-administrator types
inline constexpr int ConfigurarTiendaEnInternet = 1;
inline constexpr int Sincronizar = 20;
inline constexpr int ConfigurarSincronizacion = 21;
inline constexpr int TransmitirRecibir = 22;
inline constexpr int ConfigurarTransmision = 23;
inline constexpr int EnviarPlantillas = 24;
inline constexpr int EnviarSoloPrecios = 25;
inline constexpr int RecibirPlantillas = 26;
inline constexpr int ConsultarPedidosWeb = 27;
inline constexpr int Configuracion = 40;
inline constexpr int OpcionesEntorno = 41;
inline constexpr int ControlArchivos = 42;
inline constexpr int ControlUsuarios = 43;
inline constexpr int EditorReportes = 44;
inline constexpr int ReportesUsuario = 45;
inline constexpr int CambiarContrasena = 46;
inline constexpr int DetallePedido = 60;
inline constexpr int Pagos = 61;
inline constexpr int GrabarPedidoVaro = 62;
inline constexpr int CancelarPedido = 63;
inline constexpr int EliminarPedido = 64;
inline constexpr int CorreoPedidos = 65;
inline constexpr int DetalleCategoria = 80;
inline constexpr int AltaCategoria = 81;
inline constexpr int EliminarCategoria = 82;
inline constexpr int DetalleProducto = 83;
inline constexpr int AltaProducto = 84;
inline constexpr int EliminarProducto = 85;
inline constexpr int ImportarInventario = 86;
inline constexpr int ClasificarInventario = 87;
inline constexpr int CortarCategoria = 88;
inline constexpr int CopiarCategoria = 89;
inline constexpr int CortarProducto = 90;
inline constexpr int CopiarProducto = 91;
inline constexpr int SubirBajarCategoria = 92;
inline constexpr int SubirBajarProducto = 93;
inline constexpr int DetalleCliente = 100;
inline constexpr int EliminarClientes = 101;
inline constexpr int ImportarClientes = 102;
inline constexpr int CorreoClientes = 103;
inline constexpr int DetalleVendedor = 120;
inline constexpr int ImportarVendedores = 121;
inline constexpr int CorreoVendedores = 122;
inline constexpr int DetalleVisitante = 140;
inline constexpr int EliminarVisitante = 141;
inline constexpr int GrabarComoCliente = 142;
inline constexpr int CorreoVisitantes = 143;
inline constexpr int NuevaZona = 160;
inline constexpr int NuevoEnvio = 161;
inline constexpr int EditarZona = 162;
inline constexpr int EliminarZona = 163;
inline constexpr int RedefinirZonas = 164;
inline constexpr int EditarEnvio = 165;
inline constexpr int EliminarEnvio = 166;
}  // namespace perfil

// Sets the table the rights are read from (nullptr: none).
void AsignaTablaPerfiles(sa::tabledb::Table* usuarios);
// Fills the buffer with the rights of `usuario` (a user number such as "000"): the
// user's PERFIL, "F" past its end; 180 "F" for a user that does not exist or when
// the table cannot be read (with a box). Without a table: a box, buffer unchanged.
void LeePerfiles(const QString& usuario);
// The right at `posicion`: 0..179 its character is "V"; above 179 a box and false;
// negative false.
bool TienePerfil(int posicion);
// The buffer as it stands (180 characters).
QString PerfilesActuales();

// The application's title: "TOLVANE Mercalo Comercio Electrónico", or the open
// store's caption.
QString TituloAplicacion();
void PonTituloAplicacion(const QString& titulo);

class TPerfil {
public:
    // A buffer of 180 blanks, user "000", no table.
    TPerfil();

    void AsignaTabla(sa::tabledb::Table* usuarios);
    // Position := "V" (granted) or "F"; above 179 a box; negative: nothing.
    void AsignaPerfil(int posicion, bool otorgado);
    // Writes the 180 characters into the PERFIL of user `Usuario` (boxes on failure).
    void Graba();
    const QString& Perfil() const { return m_perfil; }

    // The user whose row Graba writes.
    QString Usuario = QStringLiteral("000");

private:
    QString m_perfil;
    sa::tabledb::Table* m_tabla = nullptr;
};

}  // namespace sa::storeadmin
