#pragma once
// CursorVaro: the ERP cursor as the lookup catalogue and the importers read it, one
// record at a time, so that they are tested over records kept in memory as well as
// over the real ERP interface object.
//
// The cursor is the ERP interface object's (TInterfaz, operation 11): one entity open
// at a time, a current record handed out as the link's bytes (valid until the next
// cursor call), moves to the first, last, next and previous record, and on keyed
// entities (all but 7 to 10) a read by key (an exact match) and a positioning at a
// key or after it. A move that finds no record answers false and leaves the cursor
// where it was; any other failure throws (InterfazError with the link's text).
// CursorInterfaz forwards every call to a TInterfaz it does not own.

#include <cstdint>
#include <string_view>

namespace sa::storeadmin {

class TInterfaz;

class CursorVaro {
public:
    virtual ~CursorVaro() = default;

    // Opens entity `entidad` (closing the cursor that was open) and answers whether
    // it holds records.
    virtual bool Abre(short entidad) = 0;
    virtual void Cierra() = 0;
    virtual bool Abierto() const = 0;
    // Whether the entity open can be searched by key.
    virtual bool ConClave() const = 0;
    virtual std::int32_t Cuenta() = 0;

    // The current record's bytes.
    virtual const char* Registro() = 0;
    virtual void Primero() = 0;
    virtual void Ultimo() = 0;
    virtual bool Siguiente() = 0;
    virtual bool Anterior() = 0;
    // Reads the record whose key is `clave` (Windows-1252, laid out as the index
    // expects); false when there is none.
    virtual bool LeePorClave(std::string_view clave) = 0;
    // Positions at the record whose key is `clave`, or at the next one.
    virtual bool PosicionaClave(std::string_view clave) = 0;

    // The text of observation `numero` of the entity open (Windows-1252), nullptr when
    // there is none or `numero` is 0.
    virtual const char* Observacion(std::int32_t numero) = 0;
    // Whether the product (16-character key) has a stock record in warehouse `almacen`.
    virtual bool ExisteEnAlmacen(std::string_view producto, short almacen) = 0;
};

class CursorInterfaz final : public CursorVaro {
public:
    explicit CursorInterfaz(TInterfaz& interfaz) : m_interfaz(interfaz) {}

    bool Abre(short entidad) override;
    void Cierra() override;
    bool Abierto() const override;
    bool ConClave() const override;
    std::int32_t Cuenta() override;
    const char* Registro() override;
    void Primero() override;
    void Ultimo() override;
    bool Siguiente() override;
    bool Anterior() override;
    bool LeePorClave(std::string_view clave) override;
    bool PosicionaClave(std::string_view clave) override;
    const char* Observacion(std::int32_t numero) override;
    bool ExisteEnAlmacen(std::string_view producto, short almacen) override;

    TInterfaz& Interfaz() const { return m_interfaz; }

private:
    TInterfaz& m_interfaz;
};

}  // namespace sa::storeadmin
