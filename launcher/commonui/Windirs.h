#pragma once
// TWindirs: the path of a special folder chosen by type.
//
// The types keep the suite's numbering (TTipoDirs, 0-22). Where this desktop has an
// equivalent folder it is given (the desktop, fonts, documents, programs, templates
// and autostart folders of the XDG base and user directories, the temporary folder,
// the current folder, the program's folder with its trailing "/"); the Windows
// folders and the others without an equivalent give an empty text. A folder is
// given only when it exists. The path is worked out when the type changes, not when
// it is read. A type outside 0-22 empties the path and reports TipoDirDesconocido;
// like every problem, it goes to its event when set, else to a warning box captioned
// with the main window's caption.
#include <QString>

#include <functional>

namespace sa::commonui {

enum TTipoDirs : int {
    tdEscritorioVirtual,
    tdEscritorio,
    tdFuentes,
    tdMisDocumentos,
    tdProgramas,
    tdDocRecientes,
    tdMenuInicio,
    tdInicio,
    tdPlantillas,
    tdWindows,
    tdSystem,
    tdTemp,
    tdADeProgramas,
    tdActual,
    tdAplicacion,
    tdWHelp,
    tdWCommand,
    tdWMedia,
    tdWSendTo,
    tdWCookies,
    tdWCursores,
    tdWSystem32,
    tdWToolBar,
};

class TWindirs {
public:
    TWindirs();
    virtual ~TWindirs() = default;

    TTipoDirs TipoDirectorio() const { return m_tipo; }
    void SetTipoDirectorio(TTipoDirs tipo);
    const QString& Directorio() const { return m_directorio; }
    // Read-only in effect: the value is accepted and ignored.
    void SetDirectorio(const QString&) {}

    std::function<void(TWindirs&)> OnTipoDirDesconocido;
    std::function<void(TWindirs&)> OnErrorShell;
    std::function<void(TWindirs&)> OnErrorMemShell;

protected:
    virtual void TipoDirDesconocido();
    virtual void ErrorShell();
    virtual void ErrorMemShell();

private:
    void calcula();

    TTipoDirs m_tipo = tdActual;
    QString m_directorio;
};

}  // namespace sa::commonui
