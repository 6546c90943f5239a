#include "imagenes/EscalaImagen.h"

#include "error/Error.h"

#include <cmath>
#include <vector>

namespace sa::storeadmin {

float FiltroRectangular(float x) {
    return x > -0.5f && x <= 0.5f ? 1.0f : 0.0f;
}

float FiltroTriangulo(float x) {
    x = std::fabs(x);
    return x < 1.0f ? 1.0f - x : 0.0f;
}

float FiltroMitchell(float x) {
    constexpr double b = 1.0 / 3.0;
    constexpr double c = 1.0 / 3.0;
    const double t = std::fabs(static_cast<double>(x));
    const double t2 = t * t;
    if (t < 1.0)
        return static_cast<float>(
            ((12 - 9 * b - 6 * c) * t * t2 + (-18 + 12 * b + 6 * c) * t2 + (6 - 2 * b)) / 6.0);
    if (t < 2.0)
        return static_cast<float>(((-b - 6 * c) * t * t2 + (6 * b + 30 * c) * t2 +
                                   (-12 * b - 48 * c) * t + (8 * b + 24 * c)) /
                                  6.0);
    return 0.0f;
}

namespace {

struct Contribucion {
    int indice;
    float peso;
};

using Contribuciones = std::vector<std::vector<Contribucion>>;

// For each destination pixel of an axis, the source pixels it takes and their weights.
Contribuciones contribuciones(int origen, int destino, const FiltroEscala& filtro) {
    // One pixel at either end has no span to map end to end: the scale is then the
    // plain ratio, which also keeps a one-pixel destination from dividing by zero.
    const float escala = origen == 1 || destino == 1
                             ? static_cast<float>(destino) / static_cast<float>(origen)
                             : static_cast<float>(destino - 1) / static_cast<float>(origen - 1);
    const bool reduce = escala < 1.0f;
    const float alcance = reduce ? filtro.soporte / escala : filtro.soporte;
    Contribuciones lista(static_cast<std::size_t>(destino));
    for (int i = 0; i < destino; ++i) {
        auto& c = lista[static_cast<std::size_t>(i)];
        c.reserve(static_cast<std::size_t>(2.0f * alcance + 1.0f));
        const float centro = static_cast<float>(i) / escala;
        const int izquierda = static_cast<int>(std::floor(centro - alcance));
        const int derecha = static_cast<int>(std::ceil(centro + alcance));
        for (int j = izquierda; j <= derecha; ++j) {
            const float distancia = centro - static_cast<float>(j);
            const float peso =
                reduce ? filtro.valor(distancia * escala) * escala : filtro.valor(distancia);
            if (peso == 0.0f)
                continue;
            int k = j;
            if (k < 0)
                k = -k;
            else if (k >= origen)
                k = 2 * origen - k - 1;
            // A reach wider than the source can mirror past the other edge; such a
            // pixel is folded back until it lies inside.
            while (k < 0 || k >= origen)
                k = k < 0 ? -k : 2 * origen - k - 1;
            c.push_back({k, peso});
        }
    }
    return lista;
}

int canal(float suma) {
    if (suma > 255.0f)
        return 255;
    if (suma < 0.0f)
        return 0;
    return static_cast<int>(std::nearbyint(suma));  // default rounding: ties to even
}

// One pass: each line of `origen` (rows across, columns down) weighed into `destino`.
void pasa(const QImage& origen, QImage& destino, const Contribuciones& lista, bool horizontal) {
    const int lineas = horizontal ? origen.height() : origen.width();
    for (int linea = 0; linea < lineas; ++linea) {
        for (std::size_t i = 0; i < lista.size(); ++i) {
            float r = 0, g = 0, b = 0;
            for (const Contribucion& c : lista[i]) {
                const QRgb p =
                    horizontal ? origen.pixel(c.indice, linea) : origen.pixel(linea, c.indice);
                r += c.peso * static_cast<float>(qRed(p));
                g += c.peso * static_cast<float>(qGreen(p));
                b += c.peso * static_cast<float>(qBlue(p));
            }
            const QRgb valor = qRgb(canal(r), canal(g), canal(b));
            const int n = static_cast<int>(i);
            if (horizontal)
                destino.setPixel(n, linea, valor);
            else
                destino.setPixel(linea, n, valor);
        }
    }
}

}  // namespace

QImage EscalaImagen(const QImage& origen, int ancho, int alto, const FiltroEscala& filtro) {
    if (origen.isNull() || origen.width() <= 0 || origen.height() <= 0)
        throw sa::Error("Source bitmap too small");
    if (ancho <= 0 || alto <= 0)
        throw sa::Error("Destination bitmap too small");
    const QImage fuente = origen.convertToFormat(QImage::Format_RGB32);
    QImage intermedia(ancho, fuente.height(), QImage::Format_RGB32);
    pasa(fuente, intermedia, contribuciones(fuente.width(), ancho, filtro), true);
    QImage destino(ancho, alto, QImage::Format_RGB32);
    pasa(intermedia, destino, contribuciones(fuente.height(), alto, filtro), false);
    return destino;
}

}  // namespace sa::storeadmin
