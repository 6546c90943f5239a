#include "sincronizador/IniOut.h"

#include "messages/MessageService.h"
#include "ui/FormProperties.h"
#include "winqt/QtIniFile.h"
#include "winqt/QtPaths.h"

#include <QFileInfo>

#include <memory>
#include <optional>

namespace sa::erpsync {

using sa::win::toQString;
using sa::win::toStdString;

TIniOut::TIniOut(QObject* owner) : QObject(owner), m_owner(owner) {}

void TIniOut::setFileName(const QString& name) {
    if (name.isEmpty()) {
        m_fileName.clear();
        return;
    }
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    if (suffix.compare(QLatin1String("ini"), Qt::CaseInsensitive) == 0 &&
        !info.fileName().startsWith(QLatin1Char('.'))) {
        // The name already has the extension; its spelling is kept so that the file
        // is found as it exists, never renamed in upper case.
        m_fileName = name;
        return;
    }
    QString base = name;
    if (!suffix.isEmpty() && !info.fileName().startsWith(QLatin1Char('.')))
        base.chop(suffix.size() + 1);
    m_fileName = base + QStringLiteral(".INI");
}

QString TIniOut::resolvedFileName() const {
    if (m_fileName.isEmpty())
        return {};
    return sa::win::resolvedNoCase(sa::win::normalizedPath(m_fileName));
}

bool TIniOut::checkFileName() const {
    if (!m_fileName.isEmpty())
        return true;
    sa::ui::showMessage({sa::ui::MessageKind::Error, QStringLiteral("IniOut Property Manager"),
                         QStringLiteral("No INI Filename Specified.")});
    return false;
}

void TIniOut::Load() {
    if (!checkFileName())
        return;
    const sa::win::QtIniFile ini(resolvedFileName());
    // One reading of the file, so the lines see one state of it.
    const sa::win::IniDocument doc = ini.file().load();
    for (const QString& text : Items) {
        const sa::ui::IniOutLine line = sa::ui::parseIniOutLine(text);
        if (line.ignored())
            continue;
        QObject* component = sa::ui::findComponent(m_owner, line.component);
        if (!component)
            continue;
        const std::unique_ptr<sa::ui::PropertyText> property =
            sa::ui::findProperty(component, line.property);
        if (!property)
            continue;
        try {
            const std::optional<std::string> stored =
                doc.value(toStdString(line.key), toStdString(line.valueName));
            property->setText(stored ? toQString(*stored) : line.defaultValue);
        } catch (const std::exception&) {
            // One line's failure never stops the others.
        }
    }
}

bool TIniOut::Save() {
    if (!checkFileName())
        return false;
    sa::win::QtIniFile ini(resolvedFileName());
    try {
        ini.update([this](sa::win::IniDocument& doc) {
            for (const QString& text : Items) {
                const sa::ui::IniOutLine line = sa::ui::parseIniOutLine(text);
                if (line.ignored() || line.loadOnly())
                    continue;
                QObject* component = sa::ui::findComponent(m_owner, line.component);
                if (!component)
                    continue;
                const std::unique_ptr<sa::ui::PropertyText> property =
                    sa::ui::findProperty(component, line.property);
                if (!property)
                    continue;
                try {
                    doc.setValue(toStdString(line.key), toStdString(line.valueName),
                                 toStdString(property->text()));
                } catch (const std::exception&) {
                    // A value the file cannot hold (a line break, a name that would
                    // change the file's structure): that line is left out.
                }
            }
        });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace sa::erpsync
