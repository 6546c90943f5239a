/*
 * Lists the zip files in a store's backup folder and, on demand, the names inside one of them. Two
 * stacked pages share the widget: page 0 has the backups, page 1 the contents of the chosen zip.
 * Llena fills the first page, a change of row refreshes the summary below it, and a double click
 * or "Detalles" reads the zip and turns to the second page. The zip's path travels in its row's
 * data, so no separate list has to be kept in step.
 */
#include "controlarchivos/PaginaRespaldos.h"

#include "controlarchivos/VistasLista.h"
#include "messages/ErrorText.h"
#include "messages/MessageService.h"
#include "respaldo/Respaldo.h"
#include "zip/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace sa::storeadmin {

TPaginaRespaldos::TPaginaRespaldos(QWidget* parent) : QWidget(parent) {
    auto* columna = new QVBoxLayout(this);
    m_paginas = new QStackedWidget(this);
    auto* lista = new QWidget(m_paginas);
    auto* listaCol = new QVBoxLayout(lista);
    listaCol->setContentsMargins(0, 0, 0, 0);
    m_titulo = new QLabel(lista);
    m_lista = new QListWidget(lista);
    m_lista->setObjectName(QStringLiteral("lvRespaldos"));
    connect(m_lista, &QListWidget::currentRowChanged, this, [this] { muestraRespaldo(); });
    connect(m_lista, &QListWidget::itemDoubleClicked, this, [this] { verContenido(); });
    m_info = new QLabel(lista);
    m_info->setWordWrap(true);
    auto* verDetalles = new QPushButton(QStringLiteral("Detalles"), lista);
    connect(verDetalles, &QPushButton::clicked, this, [this] { verContenido(); });
    listaCol->addWidget(m_titulo);
    listaCol->addWidget(m_lista, 1);
    auto* pie = new QHBoxLayout;
    pie->addWidget(m_info, 1);
    pie->addWidget(verDetalles);
    listaCol->addLayout(pie);
    m_paginas->addWidget(lista);

    auto* contenido = new QWidget(m_paginas);
    auto* contenidoCol = new QVBoxLayout(contenido);
    contenidoCol->setContentsMargins(0, 0, 0, 0);
    m_contenido = new QListWidget(contenido);
    auto* regresar = new QPushButton(QStringLiteral("Regresar"), contenido);
    connect(regresar, &QPushButton::clicked, this, [this] { m_paginas->setCurrentIndex(0); });
    contenidoCol->addWidget(m_contenido, 1);
    contenidoCol->addWidget(regresar, 0, Qt::AlignRight);
    m_paginas->addWidget(contenido);
    columna->addWidget(m_paginas);
}

// Returns to page 0 as well, so the contents of one store's backup do not stay in view when
// another store is chosen. The title is left for Llena to set.
void TPaginaRespaldos::Limpia() {
    m_lista->clear();
    m_paginas->setCurrentIndex(0);
    m_info->clear();
}

void TPaginaRespaldos::Llena(const QString& carpetaTienda, const QString& nombreTienda,
                             int estilo) {
    Limpia();
    const QDir carpeta(carpetaTienda + QStringLiteral("/") + QString::fromLatin1(kCarpetaRespaldo));
    // A folder that does not exist gives an empty list, the same as one without zips. A name that
    // fits both patterns still comes once, because QDir tests each entry against the filters
    // together.
    const QFileInfoList zips = carpeta.entryInfoList(
        {QStringLiteral("*.zip"), QStringLiteral("*.ZIP")}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo& f : zips)
        AgregaRenglon(m_lista, f.fileName(), f.absoluteFilePath(), kImagenRespaldo);
    AplicaVista(m_lista, estilo);
    QFont fuente = m_titulo->font();
    // Set on every fill because the label is reused: the bold of an empty folder has to go off
    // when the next store has backups.
    fuente.setBold(zips.isEmpty());
    m_titulo->setFont(fuente);
    m_titulo->setText(zips.isEmpty()
                          ? QStringLiteral("No existen archivos en la carpeta de respaldos.")
                          : QStringLiteral("Respaldos de : ") + nombreTienda);
}

void TPaginaRespaldos::muestraRespaldo() {
    QListWidgetItem* item = m_lista->currentItem();
    // With no current row, as after the list is cleared, the summary is emptied.
    if (!item) {
        m_info->clear();
        return;
    }
    // This role must hold the zip's full path; verContenido reads the same one.
    const QString ruta = item->data(Qt::UserRole + 1).toString();
    const int miembros = BackupMemberCount(ruta);
    // A negative count is shown as "?", while 0 is shown as a real count. Below it goes the folder
    // alone: /t/a.zip gives /t.
    m_info->setText(QStringLiteral("Número de archivos del respaldo : ") +
                    (miembros < 0 ? QStringLiteral("?") : QString::number(miembros)) + u'\n' +
                    QFileInfo(ruta).absolutePath());
}

void TPaginaRespaldos::verContenido() {
    QListWidgetItem* item = m_lista->currentItem();
    if (!item)
        return;
    m_contenido->clear();
    try {
        const sa::zip::ZipReader zip(item->data(Qt::UserRole + 1).toString().toStdString());
        for (const std::string& n : zip.names())
            m_contenido->addItem(QString::fromStdString(n));
    } catch (const sa::Error& e) {
        ui::showError(ui::boxText(e));
        return;
    }
    // Reached only when all the names were read. If the reader throws sa::Error, the message is
    // shown and the list of backups stays in front.
    m_paginas->setCurrentIndex(1);
}

}  // namespace sa::storeadmin
