#pragma once
// The HTML editor of the desktop, as the classes-root registry names it, for the
// store's template files. The editor is always started as a program with a list of
// arguments (the file is one argument, never part of a command line that a shell
// would read), by its absolute path.
//
// The choice: the file type of ".html" (default value of the classes-root key); the
// last of its shell verbs "Edit", "Editar", "Modificar", "edit", "editar", "modificar",
// "Change"; that verb's command, upper-cased, cut after its first "EXE" (or at its
// first blank when it names no .EXE) and without quotes. A command naming NETSCAPE
// runs with "-edit" and the file; any other uses the machine's
// SOFTWARE\Classes\htmlfile\shell\Edit\Command, read the same way. The program's path
// is found without regard to case. Without a usable verb or command the plain text
// editor opens the file. A desktop that keeps no ".html" file type in the classes root
// (the usual case here: the desktop keeps its handlers in its own MIME lists) opens
// the file with the desktop's handler for it.

#include <QString>
#include <QStringList>

#include <functional>

namespace sa::storeadmin {

struct ComandoEditor {
    enum class Tipo {
        Escritorio,   // no file type for ".html": the desktop's handler of the file
        BlocDeNotas,  // the plain text editor
        Programa,     // `programa` with `argumentos`
    };
    Tipo tipo = Tipo::Escritorio;
    QString programa;
    QStringList argumentos;
    bool operator==(const ComandoEditor&) const = default;
};

// The program named by a registry command: upper-cased, cut after the first "EXE"
// (else at the first blank outside quotes), quotes removed.
QString ProgramaDeComando(const QString& comando);

// What opens `archivo` (see above).
ComandoEditor EditorHtml(const QString& archivo);

// Starts `programa` with `argumentos`; false when the program does not exist or does
// not start.
using Arrancador = std::function<bool(const QString& programa, const QStringList& argumentos)>;
// Opens `archivo` with the plain text editor (BlocDeNotas) or with the desktop's
// handler of the file.
using BlocDeNotas = std::function<void(const QString& archivo)>;
using AbreDocumento = std::function<void(const QString& archivo)>;

// "Abrir con el &editor de html predeterminado": a file whose name holds "txt" or
// "TXT" is left alone; otherwise the editor chosen above is started, falling back to
// the plain text editor when it cannot be started.
void AbreConEditorHtml(const QString& archivo, const Arrancador& arranca,
                       const BlocDeNotas& blocDeNotas, const AbreDocumento& escritorio);

}  // namespace sa::storeadmin
