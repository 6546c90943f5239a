#pragma once
// MarcaCreacion: the mark a store's creation keeps in the store folder while it runs,
// so that a creation whose process died (killed, power cut) can be undone later.
//
// Layout: "<store folder>/.creacion" lists, one absolute path a line (UTF-8), what the
// folder held before the creation began (written atomically); "<store folder>/
// .creacion.lock" carries an OFD write lock held by the creating process for as long
// as the creation runs. The kernel drops the lock when the process dies, so a mark
// whose lock can be taken belongs to a dead creation. The lock file is created and
// locked before the list is written, and the list removed before the lock file, so a
// list is never seen unlocked while its creation lives.

#include <QString>
#include <QStringList>

#include "principal/MPrincipal.h"
#include "win/UniqueFd.h"

namespace sa::storeadmin {

class MarcaCreacion {
public:
    static constexpr const char* kLista = kMarcaCreacion;
    static constexpr const char* kBloqueo = ".creacion.lock";

    explicit MarcaCreacion(QString carpeta);
    // Releases the lock; the mark stays (a creation that did not end is undone later).
    ~MarcaCreacion();
    MarcaCreacion(const MarcaCreacion&) = delete;
    MarcaCreacion& operator=(const MarcaCreacion&) = delete;

    // Whether the folder holds the mark of a creation whose process is gone; when it
    // does, this object holds its lock until Termina, so no one else undoes it.
    bool Interrumpida();
    // The folder's contents before the interrupted creation (after Interrumpida).
    const QStringList& Previos() const { return m_previos; }
    // Creates the folder when missing, takes the lock and writes the list. Throws
    // sa::Error when another live process holds the lock or the list cannot be written.
    void Inicia(const QStringList& previos);
    // Removes the list, then the lock file, and releases the lock. Throws when the
    // list cannot be removed (the creation is then not finished).
    void Termina();

    // Whether `ruta` is one of the mark's two files.
    static bool EsMarca(const QString& ruta);

private:
    bool bloquea();

    QString m_carpeta;
    QStringList m_previos;
    sa::win::UniqueFd m_bloqueo;
};

}  // namespace sa::storeadmin
