#pragma once
// Internal helpers shared by the operations of the transmission library.

#include "websynclib/Progreso.h"
#include "websynclib/Transmision.h"

#include "tabledb/TableDb.h"
#include "webstore/WebStore.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace sa::websynclib {

// A folder or file named by a caller ("\" or "/", any case of existing components).
QString rutaLocal(const QString& ruta);
// The existing sub-folder `nombre` of `carpeta` in whatever case it is spelt.
QString subcarpeta(const QString& carpeta, const QString& nombre);

// Opens the web store named by the server setting (an absolute folder), telling the
// memo; the second form tells nobody. Both throw WebStoreError when there is none.
std::unique_ptr<webstore::WebStore> abreWeb(const Credenciales& c, Progreso& progreso);
std::unique_ptr<webstore::WebStore> abreWebSinAviso(const Credenciales& c);
// Checks the affiliate's password (or the pending new one, `nueva`, which the web
// store may already hold); on a refusal asks the user once through the progress
// window. Throws when it stays refused or the user cancels.
void autentica(webstore::WebStore& web, const Credenciales& c, const QString& nueva,
               Progreso& progreso);

// Calls the test hook after a commit that matters (Transmision.h).
void puntoDeEscritura(const char* punto);

// The marks of a package file that no package of the store holds: a key mark beyond
// the key fields of its change log. The text says which.
class MarcasDanadas : public sa::Error {
public:
    using sa::Error::Error;
};

// The change-log marks of one package entry, as the package wrote them ("#bitacora",
// "#k1".., "#ultimaact"). A name given twice keeps its last value.
struct Marcas {
    QString bitacora;
    QStringList claves;  // "#k1", "#k2", ...: a missing one is empty
    QString ultimaAct;
    bool conBitacora = false;
    bool conUltimaAct = false;
    // `camposClave`: the key fields of the entry's log. A key mark "#kN" with N above
    // them throws MarcasDanadas; for a log the store does not have (-1), whose entries
    // name nothing, key marks are not kept.
    void pon(QStringView nombre, QString valor, qsizetype camposClave);
};
// The marks of a package file's marks part (Paquete.cpp): blocks of encoded lines,
// each ended by an empty line; a block without "#bitacora" names no entry.
// `camposClave` holds the key fields of each change log the store has, by its name;
// a key mark beyond them (wherever the block names its log) throws MarcasDanadas.
QList<Marcas> leeMarcas(const QString& texto, const QHash<QString, qsizetype>& camposClave);

// A field of the current row as package text (empty when the field is empty), and
// back. Binary fields are not carried.
bool campoTransmitible(tabledb::FieldType tipo);
QString textoDeCampo(const tabledb::Field& campo);
void ponCampo(tabledb::Field campo, const QString& texto);
// A key text as the value to look a field of `tipo` up with.
QVariant valorDeClave(tabledb::FieldType tipo, const QString& texto);

}  // namespace sa::websynclib
