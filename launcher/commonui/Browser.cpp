/*
 * Builds a web address from its parts and hands it to the desktop. The constructor settles the
 * browser path once from the registry, and each setter rebuilds the displayed command, so the two
 * stay in step. Ejecuta works out the address afresh and uses the command only to see whether
 * there is one.
 */
#include "commonui/Browser.h"

#include "commonui/VentanaPrincipal.h"
#include "messages/MessageService.h"
#include "ui/DesktopOpener.h"
#include "win/Registry.h"

#include <QUrl>

namespace sa::commonui {
namespace {

using sa::win::RootKey;

// Tells a missing or unreadable key (nothing) from a key without a default value (empty text). So
// ".htm" is tried only when ".html" gives nothing, not when it is empty.
std::optional<std::string> valorPorOmision(const std::string& clave) {
    try {
        if (!sa::win::registryKeyExists(RootKey::ClassesRoot, clave))
            return std::nullopt;
        return sa::win::registryString(RootKey::ClassesRoot, clave, "").value_or(std::string());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The open command that the registry gives for web pages; nothing when it has none.
std::optional<QString> comandoRegistrado() {
    std::optional<std::string> clase = valorPorOmision(".html");
    if (!clase)
        clase = valorPorOmision(".htm");
    if (!clase || clase->empty())
        return std::nullopt;
    const std::optional<std::string> comando = valorPorOmision(*clase + "\\shell\\open\\command");
    if (!comando)
        return std::nullopt;
    return QString::fromStdString(*comando);
}

}  // namespace

TBrowser::TBrowser() {
    const std::optional<QString> comando = comandoRegistrado();
    m_ruta = comando ? programaDelComando(*comando) : QStringLiteral("xdg-open");
}

// Takes out the first two quotes, then cuts after ".EXE" in either case: "C:\Web\nav.exe" -home
// gives C:\Web\nav.exe. If a third quote remains, as around a "%1", the text is returned uncut,
// switches included.
QString TBrowser::programaDelComando(QString comando) {
    int quitadas = 0;
    for (; quitadas < 2; ++quitadas) {
        const int comilla = comando.indexOf(u'"');
        if (comilla < 0)
            break;
        comando.remove(comilla, 1);
    }
    if (quitadas == 2 && comando.contains(u'"'))
        return comando;
    const int exe = comando.toUpper().indexOf(QStringLiteral(".EXE"));
    if (exe >= 0)
        comando.truncate(exe + 4);
    return comando;
}

void TBrowser::SetURLDir(const QString& valor) {
    m_dir = valor;
    fArmaComando();
}

void TBrowser::SetURLVirtual(const QString& valor) {
    m_virtual = valor;
    fArmaComando();
}

void TBrowser::SetURLHtml(const QString& valor) {
    m_html = valor;
    fArmaComando();
}

// The parts d, v and h give d/v/h, and d alone gives d. A page without the middle part gives an
// empty address, as does a missing first part.
QString TBrowser::direccion() const {
    if (m_dir.isEmpty())
        return {};
    if (m_virtual.isEmpty())
        return m_html.isEmpty() ? m_dir : QString();
    return m_html.isEmpty() ? m_dir + u'/' + m_virtual : m_dir + u'/' + m_virtual + u'/' + m_html;
}

void TBrowser::fArmaComando() {
    const QString d = direccion();
    m_comando = d.isEmpty() ? QString() : m_ruta + u' ' + d;
}

bool TBrowser::Ejecuta() {
    if (m_ruta.isEmpty()) {
        NoHayBrowser();
        return false;
    }
    // Strict parsing rejects malformed addresses instead of repairing them. An empty command means
    // an empty address, because the browser path was tested above.
    const QUrl url(direccion(), QUrl::StrictMode);
    if (m_comando.isEmpty() || !url.isValid() || !sa::ui::isOpenable(url) || url.isLocalFile()) {
        NoInicializado();
        return false;
    }
    if (!sa::ui::openUrl(url)) {
        NoHayBrowser();
        return false;
    }
    return true;
}

void TBrowser::NoHayBrowser() {
    if (OnNoHayBrowser)
        OnNoHayBrowser(*this);
    else
        sa::ui::showError(QStringLiteral("No se puede ejecutar el navegador de internet."),
                          captionPrincipal());
}

void TBrowser::NoInicializado() {
    if (OnNoInicializado)
        OnNoInicializado(*this);
    else
        sa::ui::showWarning(QStringLiteral("No se encuentran correctamente inicializadas las "
                                           "propiedades URL, URLDir y URLHtml."),
                            captionPrincipal());
}

}  // namespace sa::commonui
