#pragma once
// The box the users windows show when the table database fails under one of their
// buttons (saving a user, deleting one, changing a password): the window stays as it
// was, open, and the user can try again or leave. A row another station holds gives
// the system's lock text for a save or a delete; any other failure the system's
// general text, or its own text when it is one for the user.

#include <exception>

namespace sa::storeadmin::usuarios {

enum class Operacion { Grabar, Borrar };

void MuestraErrorTabla(const std::exception& e, Operacion operacion);

}  // namespace sa::storeadmin::usuarios
