#pragma once
// Stops the station program at a chosen write into the ERP's files, as a station that
// dies (power cut, killed task) would stop: the program's own `pwrite` stands in front
// of the C library's (the program exports it, so the ERP libraries it loads call it),
// counts the writes into files under the folder named by SA_CORTE_CARPETA and, when
// SA_CORTE_ANTES is n, ends the process with _exit right before the n-th of them, so
// that nothing of it reaches the file. Writes elsewhere (the store's database) pass.

namespace posteo_test {

// The writes into the ERP's files counted so far.
long escriturasErp();

}  // namespace posteo_test
