#pragma once
// TBrowser: opens a web address, made of up to three parts, with the desktop's handler.
//
// URLRuta is the browser that the registry's class of web pages names (".html", else
// ".htm", under HKEY_CLASSES_ROOT, and that class's "shell\open\command"), with its
// quotes and switches taken out as the suite always did; where the registry names none,
// it is the desktop's handler "xdg-open". URLComando is that browser followed by the
// address, as the component always showed it. Ejecuta never runs URLComando: the
// address (URLDir, URLVirtual and URLHtml joined by "/") goes to the desktop's handler
// (ui/DesktopOpener.h), which opens only http, https and mailto addresses; any other
// address is refused as not initialised. Problems go to the events when they are set,
// else to a message box captioned with the main window's caption.
#include <QString>

#include <functional>

namespace sa::commonui {

class TBrowser {
public:
    TBrowser();
    virtual ~TBrowser() = default;

    const QString& URLDir() const { return m_dir; }
    const QString& URLVirtual() const { return m_virtual; }
    const QString& URLHtml() const { return m_html; }
    const QString& URLRuta() const { return m_ruta; }
    const QString& URLComando() const { return m_comando; }
    void SetURLDir(const QString& valor);
    void SetURLVirtual(const QString& valor);
    void SetURLHtml(const QString& valor);

    bool Ejecuta();

    // The open command of the registry without quotes and switches (see above).
    static QString programaDelComando(QString comando);

    std::function<void(TBrowser&)> OnNoHayBrowser;
    std::function<void(TBrowser&)> OnNoInicializado;

protected:
    virtual void NoHayBrowser();
    virtual void NoInicializado();

private:
    void fArmaComando();
    QString direccion() const;

    QString m_dir;
    QString m_virtual;
    QString m_html;
    QString m_ruta;
    QString m_comando;
};

}  // namespace sa::commonui
