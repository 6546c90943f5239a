/*
 * Turns the tax check boxes into a consistent state and then into the values to save. The Marca
 * methods change one box and move the others through the shared box set, while DecideGuardado
 * reads a finished set and depends on the order of its tests.
 */
#include "zonas/ImpuestosZona.h"

#include <algorithm>

namespace sa::storeadmin {

GuardadoImpuesto DecideGuardado(bool raiz, const CasillasImpuesto& c) {
    const auto& imp = c.impuesto;
    const bool todos = std::all_of(imp.begin(), imp.end(), [](bool b) { return b; });
    const bool alguno = std::any_of(imp.begin(), imp.end(), [](bool b) { return b; });
    if (c.todo)
        return {QStringLiteral("T"), true, false};
    if (c.padre)
        return {QStringLiteral("F"), raiz, false};
    // Below the root, a zone with neither whole scheme nor parent ticked saves "P" even with no
    // tax ticked, so its four flags are written as false.
    if (!raiz)
        return {QStringLiteral("P"), true, true};
    if (c.producto)
        return {QStringLiteral("F"), false, false};
    // Reachable after MarcaTodo(false), which leaves the four taxes ticked: they still save as
    // "T".
    if (todos)
        return {QStringLiteral("T"), true, false};
    if (alguno)
        return {QStringLiteral("P"), true, true};
    return {QStringLiteral("F"), false, false};
}

InterbloqueoImpuestos::InterbloqueoImpuestos(bool raiz, CasillasImpuesto inicial)
    : m_raiz(raiz), m_c(inicial) {}

bool InterbloqueoImpuestos::todos() const {
    return std::all_of(m_c.impuesto.begin(), m_c.impuesto.end(), [](bool b) { return b; });
}

bool InterbloqueoImpuestos::ninguno() const {
    return std::none_of(m_c.impuesto.begin(), m_c.impuesto.end(), [](bool b) { return b; });
}

void InterbloqueoImpuestos::MarcaImpuesto(int i, bool marcado) {
    if (i < 0 || i >= 4)
        return;
    m_c.impuesto[static_cast<std::size_t>(i)] = marcado;
    if (marcado) {
        if (todos())
            MarcaTodo(true);
        return;
    }
    m_c.todo = false;
    // Unticking the last tax on the root falls back to the product's scheme.
    if (m_raiz && ninguno() && !m_c.producto)
        m_c.producto = true;
}

void InterbloqueoImpuestos::MarcaTodo(bool marcado) {
    m_c.todo = marcado;
    if (!marcado)
        return;
    m_c.impuesto.fill(true);
    m_c.padre = false;
    m_c.producto = false;
}

void InterbloqueoImpuestos::MarcaPadre(bool marcado) {
    m_c.padre = marcado;
    if (marcado) {
        m_c.todo = false;
        m_c.impuesto.fill(false);
    } else {
        // Leaving the parent's scheme starts from the whole scheme, with all four taxes ticked.
        MarcaTodo(true);
    }
}

void InterbloqueoImpuestos::MarcaProducto(bool marcado) {
    m_c.producto = marcado;
    if (!marcado)
        return;
    m_c.impuesto.fill(false);
    m_c.todo = false;
}

}  // namespace sa::storeadmin
