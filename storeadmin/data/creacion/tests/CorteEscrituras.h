#pragma once
// Stops this process at a chosen write to a file, as a station that dies would stop:
// a program that links CorteEscrituras.cpp puts its own write, pwrite and pwrite64 in
// front of the C library's, counts every write made through them (but those to its
// standard output and error) and ends the process with _exit right after the chosen
// one. Only for test programs made for it; unarmed it only counts.

namespace creacion_test {

// Starts counting from 0; the process ends right after write number `corte` (0: never).
// With `espera` it first prints "PUNTO" and waits for its standard input to end.
void CuentaDesdeAqui(long corte, bool espera = false);
// Writes counted since CuentaDesdeAqui.
long Escrituras();

}  // namespace creacion_test
