/*
 * Keeps the marks that tell which character positions form each level, cuts texts by them, checks
 * them and stores them in the store's INI. Marca is the one place here that sets a mark, and Lee
 * rebuilds a saved matrix through it, so the rule of one level per position also holds for what is
 * read back. The loops run up to niveles and posiciones, so marks beyond those limits may stay in
 * the array but do not count.
 */
#include "categoriza/MatrizNiveles.h"

#include "win/IniFile.h"

#include <QDir>

#include <algorithm>
#include <string>

namespace sa::storeadmin {

namespace {

constexpr const char* kTipo = "CATEGORIZACION_TIPO";
constexpr const char* kAutomatica = "CATEGORIZACION_AUTOMATICA";
constexpr const char* kFilas = "CATEGORIZACION_FILAS";

win::IniFile tiendaIni(const QString& carpeta) {
    return win::IniFile(QDir(carpeta).filePath(QStringLiteral("TIENDA.INI")).toStdString());
}

// One test serves levels and positions because the array is square. It guards the storage limit of
// 16, not the niveles and posiciones in use.
bool dentro(int i) {
    return i >= 0 && i < MatrizNiveles::kMaximo;
}

}  // namespace

void MatrizNiveles::Marca(int nivel, int posicion, bool marcada) {
    if (!dentro(nivel) || !dentro(posicion))
        return;
    // The position is cleared in all 16 rows, not just those in use, before the new mark is set.
    // An unmark therefore ends here, whichever level held the position.
    for (auto& fila : marcas)
        fila[static_cast<std::size_t>(posicion)] = 0;
    if (marcada)
        marcas[static_cast<std::size_t>(nivel)][static_cast<std::size_t>(posicion)] = 1;
}

bool MatrizNiveles::Marcada(int nivel, int posicion) const {
    return dentro(nivel) && dentro(posicion) &&
           marcas[static_cast<std::size_t>(nivel)][static_cast<std::size_t>(posicion)] != 0;
}

bool MatrizNiveles::HayMarcas() const {
    for (int n = 0; n < niveles; ++n)
        for (int p = 0; p < posiciones; ++p)
            if (Marcada(n, p))
                return true;
    return false;
}

QString MatrizNiveles::Segmento(const QString& texto, int nivel) const {
    QString s;
    // A text shorter than the matrix just ends early: "A" at a level holding only position 2 gives
    // an empty segment.
    for (int p = 0; p < posiciones && p < texto.size(); ++p)
        if (Marcada(nivel, p))
            s += texto.at(p);
    return s;
}

QStringList MatrizNiveles::SeparaPorNiveles(const QString& texto) const {
    QStringList segmentos;
    for (int n = 0; n < niveles; ++n) {
        const QString s = Segmento(texto, n);
        // Dropping empty segments means an index in the result is not a level number: with levels
        // {1}, {5}, {2}, the text "AB" gives "A", "B", and "B" comes from the third level.
        if (!s.isEmpty())
            segmentos << s;
    }
    return segmentos;
}

QString MatrizNiveles::Verifica() const {
    for (int p = 0; p < posiciones; ++p) {
        int cuantas = 0;
        for (int n = 0; n < niveles; ++n)
            cuantas += Marcada(n, p) ? 1 : 0;
        // Marca never leaves a position in two levels, but marcas is public, so a count of 2 is
        // refused as well as 0.
        if (cuantas != 1)
            return QStringLiteral("error en la columna ") + QString::number(p + 1);
    }
    for (int n = 0; n < niveles; ++n) {
        bool alguna = false;
        for (int p = 0; p < posiciones; ++p)
            alguna = alguna || Marcada(n, p);
        if (!alguna)
            return QStringLiteral("error en la fila ") + QString::number(n + 1);
    }
    return QString();
}

void MatrizNiveles::Guarda(const QString& carpeta, MetodoCategorizacion metodo) const {
    win::IniFile ini = tiendaIni(carpeta);
    ini.writeBool(kTipo, "PRODUCTO", metodo == MetodoCategorizacion::PorClave);
    ini.writeBool(kTipo, "LINEA", metodo == MetodoCategorizacion::PorLinea);
    ini.writeBool(kTipo, "PERSONALIZADA", metodo == MetodoCategorizacion::Personalizada);
    ini.writeInteger(kAutomatica, "COLUMNAS", posiciones);
    ini.writeInteger(kAutomatica, "FILAS", niveles);
    // Without this, saving one level after two would leave the old row 2 in the section.
    ini.eraseSection(kFilas);
    for (int n = 0; n < niveles; ++n) {
        std::string fila;
        for (int p = 0; p < posiciones; ++p)
            fila += Marcada(n, p) ? '1' : '0';
        ini.writeString(kFilas, std::to_string(n + 1), fila);
    }
}

MetodoCategorizacion MatrizNiveles::Lee(const QString& carpeta) {
    const win::IniFile ini = tiendaIni(carpeta);
    MetodoCategorizacion metodo = MetodoCategorizacion::PorClave;
    if (ini.readBool(kTipo, "LINEA", false))
        metodo = MetodoCategorizacion::PorLinea;
    else if (ini.readBool(kTipo, "PERSONALIZADA", false))
        metodo = MetodoCategorizacion::Personalizada;
    // The limit depends on the method, so the method is read first: a COLUMNAS of 16 saved with
    // LINEA is cut to 5.
    const int maximo = MaximoNiveles(metodo);
    posiciones = std::clamp(ini.readInteger(kAutomatica, "COLUMNAS", maximo), 1, maximo);
    niveles = std::clamp(ini.readInteger(kAutomatica, "FILAS", 1), 1, maximo);
    Limpia();
    for (int n = 0; n < niveles; ++n) {
        const std::string fila = ini.readString(kFilas, std::to_string(n + 1), "");
        // A short row leaves its remaining positions unmarked. If two rows claim the same
        // position, the later one keeps it.
        for (int p = 0; p < posiciones && p < static_cast<int>(fila.size()); ++p)
            if (fila[static_cast<std::size_t>(p)] != '0')
                Marca(n, p, true);
    }
    return metodo;
}

}  // namespace sa::storeadmin
