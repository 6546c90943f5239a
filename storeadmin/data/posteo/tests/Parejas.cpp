/*
 * Drives two child processes through a list of keys in step and then judges their paired answers.
 * enParejas sends both stations a line for the same key and reads both answers before it goes on,
 * so the pairs come back in key order. unoEscribe needs that vector together with the same key
 * list. A missing or malformed answer ends the run at once, and the shorter vector then fails
 * unoEscribe's size check.
 */
#include "Parejas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <optional>

#include "testsupport/ChildProcess.h"

namespace posteo_test {

std::vector<std::array<std::string, 2>> enParejas(const std::filesystem::path& estacion,
                                                  const std::vector<std::string>& argumentos,
                                                  const QStringList& claves,
                                                  const std::string& tipo) {
    sa::test::ChildProcess uno(estacion, argumentos);
    sa::test::ChildProcess dos(estacion, argumentos);
    sa::test::ChildProcess* estaciones[] = {&uno, &dos};
    std::vector<std::array<std::string, 2>> respuestas;
    double posteo = 20000.0;  // microseconds: a first guess, then what postings took
    for (qsizetype k = 0; k < claves.size(); ++k) {
        const std::string clave = claves[k].toStdString();
        // Spread over half to six fifths of a posting, evenly without a pattern.
        const double parte = 0.5 + 0.7 * std::fmod(static_cast<double>(k) * 0.6180339887, 1.0);
        // Even positions delay station 0 and odd ones station 1; the other station is told to wait
        // 0.
        const std::size_t tarde = static_cast<std::size_t>(k % 2);
        for (std::size_t e = 0; e < 2; ++e)
            estaciones[e]->writeLine((tipo.empty() ? std::string() : tipo + ' ') + clave + ' ' +
                                     std::to_string(e == tarde ? std::lround(posteo * parte) : 0L));
        std::array<std::string, 2> par;
        for (std::size_t e = 0; e < 2; ++e) {
            const std::optional<std::string> linea =
                estaciones[e]->readLine(std::chrono::seconds(60));
            // The result is what stands between the key and the last blank: "45 0 1800" has its
            // last blank at 4, which leaves "0".
            const std::size_t fin = linea ? linea->rfind(' ') : std::string::npos;
            if (!linea || linea->rfind(clave + ' ', 0) != 0 || fin <= clave.size()) {
                ADD_FAILURE() << "station " << e << " gave no answer for " << clave << ": "
                              << linea.value_or("<none>");
                return respuestas;
            }
            par[e] = linea->substr(clave.size() + 1, fin - clave.size() - 1);
            // Only a posting that wrote moves the average: 20000 followed by 10000 gives 18000.
            if (par[e] == "0")
                posteo = 0.8 * posteo + 0.2 * std::stod(linea->substr(fin + 1));
        }
        respuestas.push_back(par);
    }
    for (sa::test::ChildProcess* e : estaciones) {
        e->closeInput();
        EXPECT_EQ(e->wait(std::chrono::seconds(60)), std::optional<int>(0));
    }
    return respuestas;
}

void unoEscribe(const QStringList& claves,
                const std::vector<std::array<std::string, 2>>& respuestas,
                const std::vector<std::string>& otras) {
    ASSERT_EQ(respuestas.size(), static_cast<std::size_t>(claves.size()));
    std::map<std::string, int> vistas;
    const auto aceptada = [&](const std::string& r) {
        return r == "0" || std::find(otras.begin(), otras.end(), r) != otras.end();
    };
    for (std::size_t k = 0; k < respuestas.size(); ++k) {
        const auto& [a, b] = respuestas[k];
        ++vistas[a];
        ++vistas[b];
        // Exactly one of the two may be "0", so two writers fail here just as none does.
        EXPECT_TRUE((a == "0") != (b == "0") && aceptada(a) && aceptada(b))
            << claves[static_cast<qsizetype>(k)].toStdString() << ": " << a << " / " << b;
    }
    for (const auto& [r, n] : vistas)
        std::cout << "  " << n << " x " << r << std::endl;
}

}  // namespace posteo_test
