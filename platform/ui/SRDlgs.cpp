/*
 * Runs a Qt file dialog with an extra panel lent to it, and translates between
 * "description|patterns" filter texts and what Qt expects. The panel is built once and lives as
 * long as its TExtDialog, while each Execute makes a new QFileDialog on the stack. Execute
 * configures that dialog from the public fields, calls prepare(), adds the panel to the dialog's
 * grid, runs it modally, takes the panel back and copies an accepted choice into the same fields.
 */
#include "ui/SRDlgs.h"

#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolTip>
#include <QVBoxLayout>

namespace sa::ui {

namespace {

// A file dialog that runs `beforeAccept` when a name is accepted, before the dialog
// reads it.
class AcceptingDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    // May run several times in one showing, since QFileDialog::accept can refuse a name or enter a
    // folder and leave the dialog open.
    std::function<void()> beforeAccept;

    void accept() override {
        if (beforeAccept)
            beforeAccept();
        QFileDialog::accept();
    }
};

}  // namespace

TExtDialog::TExtDialog(Mode mode) : m_mode(mode), m_panel(std::make_unique<QWidget>()) {
    m_panel->setObjectName(QStringLiteral("ExtraPanel"));
    auto* layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // The panel owns the line through Qt parenting, so m_separator needs no delete.
    m_separator = new QFrame(m_panel.get());
    m_separator->setObjectName(QStringLiteral("Separador"));
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    m_separator->setMinimumWidth(180);
    layout->addWidget(m_separator);
}

TExtDialog::~TExtDialog() = default;

// The control becomes a child of the panel and is destroyed with it. The cast relies on the
// QVBoxLayout set by the constructor.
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
    // Takes the parts in pairs, so "Excel|*.xls;*.xlsx" gives "Excel (*.xls *.xlsx)". A last
    // description without patterns is dropped, and an empty text gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts.at(i) + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')');
    }
    return out;
}

int TExtDialog::filterIndex(const QString& filter, const QString& shown) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    const QStringList full = nameFilters(filter);
    for (qsizetype i = 0; i < full.size(); ++i)
        if (shown == full.at(i) || shown == parts.at(i * 2).trimmed())
            return int(i) + 1;
    return 0;
}

QString TExtDialog::defaultSuffix(const QString& filter, int index, const QString& defaultExt) {
    if (defaultExt.isEmpty())
        return {};
    const QStringList parts = filter.split(QLatin1Char('|'));
    const qsizetype at = qsizetype(index - 1) * 2 + 1;
    // Index 2 gives part 3, the second filter's patterns. Index 0, filterIndex's "none", would
    // give -1, hence the separate test below 1.
    if (index < 1 || at >= parts.size())
        return defaultExt;
    QStringList extensions;
    for (const QString& pattern : parts.at(at).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString p = pattern.trimmed();
        const QString extension = p.mid(2);
        if (p.startsWith(QStringLiteral("*.")) && !extension.isEmpty() &&
            !extension.contains(QLatin1Char('*')) && !extension.contains(QLatin1Char('?')))
            extensions << extension;
    }
    // With "csv" as default, "*.xls;*.xlsx" gives "xls" and "*.txt;*.csv" gives "csv". "*.*" adds
    // no extension, so it too leaves the default.
    if (extensions.isEmpty() || extensions.contains(defaultExt, Qt::CaseInsensitive))
        return defaultExt;
    return extensions.first().toLower();
}

bool TExtDialog::Execute(QWidget* parent) {
    const bool save = m_mode == Mode::Save;
    AcceptingDialog dialog(parent);
    // The panel needs the grid layout of Qt's own widget dialog; a native dialog has none to
    // offer.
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
    // The extension follows the filter chosen when the name is accepted (the dialog
    // adds it to a name typed without one while accepting).
    dialog.beforeAccept = [&dialog, this] {
        dialog.setDefaultSuffix(
            defaultSuffix(Filter, filterIndex(Filter, dialog.selectedNameFilter()), DefaultExt));
    };
    // Comes after setDirectory, so a FileName with an absolute path overrides InitialDir.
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
    // Adding the panel to the grid made it the dialog's child. Left there, it would be deleted by
    // the dialog and again by m_panel.
    m_panel->setParent(nullptr);
    QToolTip::hideText();

    // Cancelling leaves the three fields as they were; after a choice, the next Execute starts
    // from it.
    if (chosen) {
        Files = dialog.selectedFiles();
        FileName = Files.isEmpty() ? QString() : Files.first();
        if (const int index = filterIndex(Filter, dialog.selectedNameFilter()); index > 0)
            FilterIndex = index;
    }
    return chosen;
}

}  // namespace sa::ui
