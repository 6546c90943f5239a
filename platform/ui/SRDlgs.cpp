#include "ui/SRDlgs.h"

#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolTip>
#include <QVBoxLayout>

namespace sa::ui {

TExtDialog::TExtDialog(Mode mode) : m_mode(mode), m_panel(std::make_unique<QWidget>()) {
    m_panel->setObjectName(QStringLiteral("ExtraPanel"));
    auto* layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    m_separator = new QFrame(m_panel.get());
    m_separator->setObjectName(QStringLiteral("Separador"));
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    m_separator->setMinimumWidth(180);
    layout->addWidget(m_separator);
}

TExtDialog::~TExtDialog() = default;

void TExtDialog::setExtraControl(QWidget* control) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(6, 0, 0, 0);
    row->addWidget(control);
    row->addStretch();
    static_cast<QVBoxLayout*>(m_panel->layout())->addLayout(row);
}

QStringList TExtDialog::nameFilters(const QString& filter) {
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts.at(i) + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')');
    }
    return out;
}

bool TExtDialog::Execute(QWidget* parent) {
    const bool save = m_mode == Mode::Save;
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setWindowTitle(Title.isEmpty()
                              ? (save ? QStringLiteral("Guardar como") : QStringLiteral("Abrir"))
                              : Title);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Buscar en:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Nombre:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo:"));
    dialog.setLabelText(QFileDialog::Accept,
                        save ? QStringLiteral("&Guardar") : QStringLiteral("&Abrir"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    if (!InitialDir.isEmpty())
        dialog.setDirectory(InitialDir);
    const QStringList filters = nameFilters(Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (FilterIndex >= 1 && FilterIndex <= filters.size())
            dialog.selectNameFilter(filters.at(FilterIndex - 1));
    }
    dialog.setDefaultSuffix(DefaultExt);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);

    prepare();
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (grid)
        grid->addWidget(m_panel.get(), grid->rowCount(), 0, 1, grid->columnCount());
    m_panel->show();

    m_dialog = &dialog;
    const bool chosen = dialog.exec() == QDialog::Accepted;
    m_dialog = nullptr;

    // The panel outlives the dialog: take it back before the dialog goes.
    if (grid)
        grid->removeWidget(m_panel.get());
    m_panel->hide();
    m_panel->setParent(nullptr);
    QToolTip::hideText();

    if (chosen) {
        Files = dialog.selectedFiles();
        FileName = Files.isEmpty() ? QString() : Files.first();
        const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
        if (index >= 0)
            FilterIndex = int(index) + 1;
    }
    return chosen;
}

}  // namespace sa::ui
