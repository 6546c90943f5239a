#pragma once
// DetalleCliente: the customer detail window's work without widgets: its cached edits
// of CLIENTES and BCLIENTES, the check run by Accept, Apply and every navigator move,
// and the navigation over the frame's customers.
//
// State. While the window is open both tables are in cached-update mode: the check's
// posts and the change-log entry it merges stay in memory until Accept or Apply
// writes both in one transaction (Database::applyUpdates), so a customer row is never
// written without its BCLIENTES entry; Cancel (or the object going) drops them.
//
// What is written. The observations, the delivery zone and the two web flags always;
// the access key, the e-mail and a typed password once the web-access check passed.
// The password box never shows the stored password: DatosCliente only says whether
// one is stored, and a box holding the placeholder (any asterisk) leaves it as it is.
// A change of any of those stored fields is logged '*' once per check, whether or not
// the web boxes were touched; a check that changes nothing logs nothing.
//
// Navigation. A move runs the check first; a failed check keeps the window on its
// customer (the user is still looking at the box that failed).

#include "clientes/ClientesData.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace sa::tabledb {
class Table;
}
namespace sa::changelog {
class TdtmBitacora;
}

namespace sa::storeadmin {

// What the window shows of the current customer.
struct DatosCliente {
    QString clave;
    QString nombre;
    QString clasificacion;
    QString rfc;
    QString direccion;
    QString colonia;
    QString poblacion;
    QString cp;
    QString telefono;
    QString fax;
    QString vendedor;
    double saldo = 0;
    double descuento = 0;
    double limiteCredito = 0;
    int diasCredito = 0;
    bool suspendidoVaro = false;
    QString observaciones;
    QString correo;
    QString claveAcceso;
    bool tieneContrasena = false;
    bool suspendido = false;
    bool credito = false;
    QString niveles[3];
    bool mostrador() const { return clave.trimmed() == QLatin1String(clientes::kMostrador); }
};

// What the user may change.
struct EdicionCliente {
    QString claveAcceso;
    QString contrasena;
    QString confirmacion;
    QString correo;
    QString observaciones;
    bool suspendido = false;
    bool credito = false;
    QString niveles[3];
};

// The box to focus after a failed check.
enum class FocoCliente { Ninguno, Clave, Contrasena, Correo };

struct ResultadoCheca {
    bool fallo = false;
    bool claveEnUso = false;
    FocoCliente foco = FocoCliente::Ninguno;
};

class DetalleCliente {
public:
    enum class Movimiento { Primero, Anterior, Siguiente, Ultimo };

    // `claves`: the customers the navigator walks, in the frame's order; `actual`: the
    // one shown first.
    DetalleCliente(ClientesData& datos, const QStringList& claves, int actual);
    ~DetalleCliente();
    DetalleCliente(const DetalleCliente&) = delete;
    DetalleCliente& operator=(const DetalleCliente&) = delete;

    ClientesData& Datos() { return m_datos; }
    const QString& Clave() const { return m_claves.at(m_actual); }
    int Posicion() const { return m_actual; }
    int Total() const { return static_cast<int>(m_claves.size()); }

    // The current customer as the window shows it (pending edits included).
    DatosCliente Lee();
    // The edit the window starts with for the current customer.
    EdicionCliente EdicionInicial();

    // The check (see the header); shows its own boxes.
    ResultadoCheca Checa(const EdicionCliente& edicion, bool intacto);
    // Accept and Apply: the check, then both tables written together. False when the
    // check failed or the write was refused (said in a box).
    bool Acepta(const EdicionCliente& edicion, bool intacto, ResultadoCheca* resultado = nullptr);
    // Drops every pending edit.
    void Cancela();
    bool HayCambiosPendientes() const;
    // A navigator move; false when the check failed or there is nowhere to go.
    bool Mueve(Movimiento movimiento, const EdicionCliente& edicion, bool intacto,
               ResultadoCheca* resultado = nullptr);

private:
    bool posiciona();
    void grabaConReintento();

    ClientesData& m_datos;
    QStringList m_claves;
    int m_actual;
    std::unique_ptr<sa::tabledb::Table> m_clientes;
    std::unique_ptr<sa::changelog::TdtmBitacora> m_bitacora;
};

}  // namespace sa::storeadmin
