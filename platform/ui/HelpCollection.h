#pragma once
// HelpCollection: one compiled help file (a .qch beside the program) opened with Qt's
// help engine, for the help window and for the checks of Help.h.
//
// Qt's help engine reads a help file through a collection file, which it also writes
// (the registered files, their contents and keywords, the full-text index beside it).
// The program folder may be read-only and shared by several stations, so each
// process keeps its collection in a private temporary folder, made on first use and
// removed when the program ends; registering one small help file there takes
// milliseconds. A page's address is "qthelp://<namespace>/<virtual folder>/<page>",
// both names read from the help file itself.
//
// `open` keeps one collection per help file and process; a help file that changed
// since (its size or time) is opened anew. GUI thread only.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

class QHelpEngine;

namespace sa::ui {

class HelpCollection {
public:
    // The collection of `compiledFile` (an absolute path); nullptr when the file does
    // not exist or is no help file.
    static std::shared_ptr<HelpCollection> open(const QString& compiledFile);
    // Lets every kept collection go (at the end of the program).
    static void closeAll();

    explicit HelpCollection(const QString& compiledFile);
    ~HelpCollection();
    HelpCollection(const HelpCollection&) = delete;
    HelpCollection& operator=(const HelpCollection&) = delete;

    bool isValid() const { return m_valid; }
    const QString& compiledFile() const { return m_compiledFile; }
    QHelpEngine& engine() { return *m_engine; }

    // The address of `page` (a file name such as "Grabar como cliente.htm"), with
    // `anchor` as its fragment; nothing when the help file has no such page.
    std::optional<QUrl> pageUrl(const QString& page, const QString& anchor = {}) const;
    // The bytes of a page or a picture of the help file (empty when missing).
    QByteArray fileData(const QUrl& url) const;
    // Whether the file on disk is still the one opened.
    bool isCurrent() const;

private:
    QString m_compiledFile;
    qint64 m_size = -1;
    QDateTime m_modified;
    QTemporaryDir m_folder;
    std::unique_ptr<QHelpEngine> m_engine;
    QString m_namespace;
    QString m_virtualFolder;
    bool m_valid = false;
};

}  // namespace sa::ui
