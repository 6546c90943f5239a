#pragma once
// Step 5 of StoreAdmin's start: the migration of old stores. libDbTranslate.so is
// loaded from the program folder by its absolute path, its export `TraduceDatos` is
// called with the program folder (with a trailing "/") and the library is unloaded.
// StoreAdmin goes on only when the library loads, exports `TraduceDatos` and answers
// true; any other outcome ends it without a message of its own (DbTranslate shows its
// own).

#include <QString>

namespace sa::storeadmin {

inline constexpr const char* kBibliotecaTraduccion = "libDbTranslate.so";

bool LlamaTraduceDatos(const QString& carpetaPrograma);

}  // namespace sa::storeadmin
