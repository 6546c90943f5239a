#pragma once
// TfrmAcercaDe: the about box "Acerca de...": the program's version (the FileVersion
// of the running program's own version block; no text when it has none), the
// product's name and notices, and on the tab "Archivos del sistema" the system's files
// with their version and date.
//
// The picture "JPG_ACERCADE" comes from the picture library when it is there.
// The files are this installation's own: the programs and libraries of the program
// folder under the names they have here (the main program "StoreAdmin", its picture
// library "StoreAdmin.rcc", the companions "ErpSync" and "WebSync" and the
// transmission library "libWebSync.so"), never looked up in the current folder. Their
// data are read the first time the tab is shown in the program's run and kept for the
// rest of the run, so a second about box shows the same rows without reading the
// files again.

#include <QDialog>

#include <array>

class QLabel;
class QTabWidget;
class QTreeWidget;

namespace sa::storeadmin {

namespace acercade {
inline constexpr const char* kTitulo = "Acerca de...";
inline constexpr const char* kNoDisponible = "No disponible";
inline constexpr const char* kNoEncontrado = "¡Error!: No se encontró el archivo.";
struct ArchivoSistema {
    const char* archivo;
    const char* descripcion;
};
inline constexpr std::array<ArchivoSistema, 5> kArchivos{{
    {"StoreAdmin", "Archivo principal del sistema"},
    {"StoreAdmin.rcc", "Archivo secundario del sistema"},
    {"ErpSync", "Archivo para sicronización con TOLVANE- VARO"},
    {"WebSync", "Archivo para transmisión hacia Tradevo"},
    {"libWebSync.so", "Biblioteca de WebSync"},
}};
}  // namespace acercade

class TfrmAcercaDe : public QDialog {
public:
    // `carpetaPrograma`: the installation's program folder, where the files are.
    explicit TfrmAcercaDe(QString carpetaPrograma, QWidget* parent = nullptr);

    QTabWidget* Pestanas() const { return m_pestanas; }
    QTreeWidget* Archivos() const { return m_archivos; }
    QLabel* Version() const { return m_version; }

    // How many times the file data were read in this run (for tests).
    static int Lecturas();
    // Forgets the data read, as a new run would (for tests).
    static void OlvidaArchivos();

    // "dd/mmm/yyy hh:mm:nn am/pm" of the file's modification time.
    static QString FechaArchivo(const QDateTime& fecha);

private:
    void muestraArchivos();

    QString m_carpetaPrograma;
    QLabel* m_version = nullptr;
    QTabWidget* m_pestanas = nullptr;
    QTreeWidget* m_archivos = nullptr;
    bool m_llenado = false;
};

}  // namespace sa::storeadmin
