#pragma once
// The tax override of a zone as the tax dialog edits it: the check boxes of the
// dialog, how ticking one of them moves the others (InterbloqueoImpuestos), and what
// saving them writes into the zone's row (DecideGuardado).
//
// Boxes: "todo" applies the whole scheme and ignores each product's own; "padre" uses
// the scheme of the zone above (shown on every zone but the root); "producto" uses
// each product's own scheme (shown on the root only); "impuesto[0..3]" substitute
// single taxes of the product's scheme. The interlock keeps them consistent: all four
// taxes ticked is the whole scheme, the parent box excludes the rest and disables the
// scheme panel, the product box excludes the taxes.

#include <QString>

#include <array>

namespace sa::storeadmin {

struct CasillasImpuesto {
    bool todo = false;
    bool padre = false;
    bool producto = false;
    std::array<bool, 4> impuesto{};
};

// What saving writes: IMP_APLICA, and whether IMP_MONTO and IMP_1APLI..IMP_4APLI are
// written too (IMP_ARITMETICA is always "E").
struct GuardadoImpuesto {
    QString aplica;
    bool monto = false;
    bool banderas = false;
    bool operator==(const GuardadoImpuesto&) const = default;
};

GuardadoImpuesto DecideGuardado(bool raiz, const CasillasImpuesto& casillas);

class InterbloqueoImpuestos {
public:
    explicit InterbloqueoImpuestos(bool raiz, CasillasImpuesto inicial = {});

    const CasillasImpuesto& Casillas() const { return m_c; }
    // The scheme panel (scheme box and the four taxes) is usable.
    bool PanelHabilitado() const { return !m_c.padre; }

    void MarcaImpuesto(int i, bool marcado);
    void MarcaTodo(bool marcado);
    void MarcaPadre(bool marcado);
    void MarcaProducto(bool marcado);

private:
    bool todos() const;
    bool ninguno() const;

    bool m_raiz;
    CasillasImpuesto m_c;
};

}  // namespace sa::storeadmin
