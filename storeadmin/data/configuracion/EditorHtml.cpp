/*
 * Picks the program that opens an HTML file and hands the file to it. AbreConEditorHtml filters by
 * file name, asks EditorHtml for a ComandoEditor and calls one of its three callbacks. EditorHtml
 * follows the registry from the ".html" type to a shell verb and then to that verb's command,
 * returning as soon as a link is missing, so the result keeps the fallback set up to that point.
 * The code here reads the registry and looks for the program on disk; starting anything is left to
 * the callbacks.
 */
#include "configuracion/EditorHtml.h"

#include "settings/StoreAdminRegistry.h"
#include "winqt/QtPaths.h"
#include "winqt/RegistryKey.h"

#include <QDir>
#include <QFileInfo>

namespace sa::storeadmin {

using sa::win::RegistryKey;
using sa::win::RootKey;

namespace {

// Keeps two absences apart: nullopt when the key cannot be opened, an empty string when the key is
// there but its default value cannot be read. EditorHtml leaves the choice with the desktop only
// for the first.
std::optional<QString> valorPredeterminado(RootKey raiz, const QString& llave) {
    const auto k = RegistryKey::open(raiz, llave);
    if (!k)
        return std::nullopt;
    return k->readString(QString()).value_or(QString());
}

// The path the registry names, as it exists here (any case), or empty.
QString programaExistente(const QString& comando) {
    // ProgramaDeComando has upper-cased the path, so the search must ignore case and the spelling
    // found on disk is what gets returned. A bare name such as "whatever.exe" is not absolute and
    // counts as not found.
    const QString programa = ProgramaDeComando(comando);
    if (programa.isEmpty() || !QDir::isAbsolutePath(programa))
        return {};
    const QString ruta = sa::win::resolvedNoCase(programa);
    return QFileInfo(ruta).isFile() ? ruta : QString();
}

}  // namespace

QString ProgramaDeComando(const QString& comando) {
    QString c = comando.toUpper().trimmed();
    const int exe = c.indexOf(QLatin1String("EXE"));
    if (exe >= 0) {
        c.truncate(exe + 3);
    } else {
        // A blank inside double quotes does not end the program: "/opt/mi editor/bin/edita" %1 is
        // cut at the blank after the closing quote.
        bool entreComillas = false;
        for (int i = 0; i < c.size(); ++i) {
            if (c[i] == u'"')
                entreComillas = !entreComillas;
            else if (c[i] == u' ' && !entreComillas) {
                c.truncate(i);
                break;
            }
        }
    }
    c.remove(u'"');
    c.remove(u'\'');
    return c.trimmed();
}

ComandoEditor EditorHtml(const QString& archivo) {
    ComandoEditor r;
    const auto tipo = valorPredeterminado(RootKey::ClassesRoot, QStringLiteral(".html"));
    if (!tipo)
        return r;
    // From here on, an early return means the plain text editor, no longer the desktop's handler.
    r.tipo = ComandoEditor::Tipo::BlocDeNotas;
    const auto shell = RegistryKey::open(RootKey::ClassesRoot, *tipo + QStringLiteral("\\shell"));
    if (!shell)
        return r;
    static const QStringList verbos = {QStringLiteral("Edit"),      QStringLiteral("Editar"),
                                       QStringLiteral("Modificar"), QStringLiteral("edit"),
                                       QStringLiteral("editar"),    QStringLiteral("modificar"),
                                       QStringLiteral("Change")};
    // The loop has no break: with several matching verbs, the last one in the order of
    // subKeyNames() wins.
    QString verbo;
    for (const QString& s : shell->subKeyNames())
        if (verbos.contains(s))
            verbo = s;
    if (verbo.isEmpty())
        return r;
    const auto comando =
        valorPredeterminado(RootKey::ClassesRoot, *tipo + QStringLiteral("\\shell\\") + verbo +
                                                      QStringLiteral("\\Command"));
    if (!comando)
        return r;
    if (comando->toUpper().contains(QLatin1String("NETSCAPE"))) {
        const QString programa = programaExistente(*comando);
        if (programa.isEmpty())
            return r;
        r.tipo = ComandoEditor::Tipo::Programa;
        r.programa = programa;
        r.argumentos = {QStringLiteral("-edit"), archivo};
        return r;
    }
    // For a command that does not name NETSCAPE, the verb's own program is not started. Having
    // such a command merely leads here, to the machine's key.
    const auto maquina =
        valorPredeterminado(RootKey::LocalMachine, QString::fromLatin1(kLlaveEditorHtml));
    if (!maquina)
        return r;
    const QString programa = programaExistente(*maquina);
    if (programa.isEmpty())
        return r;
    r.tipo = ComandoEditor::Tipo::Programa;
    r.programa = programa;
    r.argumentos = {archivo};
    return r;
}

void AbreConEditorHtml(const QString& archivo, const Arrancador& arranca,
                       const BlocDeNotas& blocDeNotas, const AbreDocumento& escritorio) {
    // The test looks at the file name alone, so a folder with "txt" in its name does not stop the
    // file from opening.
    const QString nombre = QFileInfo(archivo).fileName();
    if (nombre.contains(QLatin1String("txt")) || nombre.contains(QLatin1String("TXT")))
        return;
    const ComandoEditor c = EditorHtml(archivo);
    switch (c.tipo) {
        case ComandoEditor::Tipo::Escritorio:
            // This callback may be empty. The other two are called without a test, and calling an
            // empty std::function throws.
            if (escritorio)
                escritorio(archivo);
            return;
        case ComandoEditor::Tipo::BlocDeNotas:
            blocDeNotas(archivo);
            return;
        case ComandoEditor::Tipo::Programa:
            if (!arranca(c.programa, c.argumentos))
                blocDeNotas(archivo);
            return;
    }
}

}  // namespace sa::storeadmin
