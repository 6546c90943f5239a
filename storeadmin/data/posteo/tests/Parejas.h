#pragma once
// Two stations doing the same work at the same moment, for the tests of postings that
// two stations start together: two copies of a station program that answer each input
// line "[KIND] KEY MICROSECONDS" (wait that long, then post KEY) with a line
// "KEY RESULT MICROSECONDS" (the result, "0" when the station wrote, and how long the
// posting took).

#include <QStringList>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace posteo_test {

// One pair of postings per key: both stations are given the key together, one of them
// (in turn) later than the other by a delay spread around how long a posting takes, so
// that its lock meets the other's posting at every step, the end of its transaction
// included. The two results of each pair. `tipo`, when not empty, leads each line.
std::vector<std::array<std::string, 2>> enParejas(const std::filesystem::path& estacion,
                                                  const std::vector<std::string>& argumentos,
                                                  const QStringList& claves,
                                                  const std::string& tipo = {});

// Each pair: exactly one station wrote ("0"); the other one answered one of `otras`.
// Prints how many times each result came.
void unoEscribe(const QStringList& claves,
                const std::vector<std::array<std::string, 2>>& respuestas,
                const std::vector<std::string>& otras);

}  // namespace posteo_test
