#pragma once
// MatrizNiveles: the level matrix of the automatic categorization. Each level of the
// category tree takes some character positions of the text being split (a product's
// key or its line); the characters of a text at a level's positions, in position
// order, name that level's category. The matrix is saved in the store's Tienda.ini.
//
// Layout: marks[level][position], 0-based, at most kMaximo levels and positions;
// `niveles` and `posiciones` say how many are in use (16 and 16 by key, at most 5
// and 5 by line). Invariant: a position belongs to at most one level (Marca clears
// it in every other level).

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace sa::storeadmin {

enum class MetodoCategorizacion { PorClave, PorLinea, Personalizada };

struct MatrizNiveles {
    static constexpr int kMaximo = 16;
    static constexpr int kMaximoLinea = 5;

    int niveles = 1;
    int posiciones = kMaximo;
    std::array<std::array<std::uint8_t, kMaximo>, kMaximo> marcas{};

    // The maximum of levels (and the positions) of a method.
    static int MaximoNiveles(MetodoCategorizacion metodo) {
        return metodo == MetodoCategorizacion::PorLinea ? kMaximoLinea : kMaximo;
    }

    // Marks (or unmarks) `posicion` in `nivel`; the position leaves every other level.
    void Marca(int nivel, int posicion, bool marcada);
    bool Marcada(int nivel, int posicion) const;
    // True when some position of a level in use is marked.
    bool HayMarcas() const;
    void Limpia() { marcas = {}; }
    // The characters of `texto` at the positions of `nivel`, in position order.
    QString Segmento(const QString& texto, int nivel) const;
    // SeparaPorNiveles: one segment per level in use that yields characters.
    QStringList SeparaPorNiveles(const QString& texto) const;
    // Empty when every position in use is in exactly one level and every level has a
    // position; else "error en la columna N" or "error en la fila N" (1-based).
    QString Verifica() const;

    // Tienda.ini of the store folder `carpeta`: [CATEGORIZACION_TIPO],
    // [CATEGORIZACION_AUTOMATICA] COLUMNAS and FILAS, [CATEGORIZACION_FILAS] one row
    // of digits per level (the section is erased before it is written).
    void Guarda(const QString& carpeta, MetodoCategorizacion metodo) const;
    // Reads the saved matrix; the method saved (by key when nothing is saved).
    MetodoCategorizacion Lee(const QString& carpeta);
};

}  // namespace sa::storeadmin
