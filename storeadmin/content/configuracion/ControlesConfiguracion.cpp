/*
 * Builds the small widgets the configuration dialogs are assembled from, so that they share one
 * look. Each widget is created under the parent passed in, which owns it, so callers keep plain
 * pointers. The functions share no state; the icon list looks up its pictures in the program's
 * resources, and the service address is read from the ini file on each call.
 */
#include "configuracion/ControlesConfiguracion.h"

#include "settings/StoreAdminIni.h"
#include "ui/Help.h"
#include "ui/NetGradient.h"
#include "utils/Recursos.h"
#include "windowutils/WindowUtils.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

namespace sa::storeadmin::controles {

QListWidget* creaLista(const Elemento* elementos, int cuantos, QWidget* padre) {
    auto* lista = new QListWidget(padre);
    // IconMode by itself flows left to right, wraps and lets items be moved; the calls after it
    // turn that into one fixed column.
    lista->setViewMode(QListView::IconMode);
    lista->setFlow(QListView::TopToBottom);
    lista->setMovement(QListView::Static);
    lista->setWrapping(false);
    lista->setIconSize(QSize(32, 32));
    lista->setSpacing(1);
    lista->setFixedWidth(128);
    lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista->setWordWrap(true);
    const TRecursosDLL* recursos = Recursos();
    for (int i = 0; i < cuantos; ++i) {
        auto* item = new QListWidgetItem(QString::fromUtf8(elementos[i].texto), lista);
        item->setTextAlignment(Qt::AlignHCenter);
        item->setSizeHint(QSize(108, 60));
        const QString icono = QString::fromLatin1(elementos[i].icono);
        // Without resources, or without this icon among them, the item stays as text only.
        if (recursos && recursos->ExisteRecurso(icono)) {
            QList<QPixmap> imagenes;
            recursos->LlenaListaImagenesMascara({icono}, imagenes);
            if (!imagenes.isEmpty())
                item->setIcon(QIcon(imagenes.first()));
        }
    }
    return lista;
}

ui::TNetGradient* creaBanda(QWidget* padre) {
    auto* banda = new ui::TNetGradient(padre);
    // The band of StoreAdmin's other paged windows, with a larger caption.
    PreparaBandaTitulo(*banda, 28);
    banda->setTextLeft(8);
    banda->setTextTop(4);
    QFont f = banda->font();
    f.setPointSize(f.pointSize() + 2);
    banda->setFont(f);
    return banda;
}

QLabel* valor(QWidget* padre) {
    auto* l = new QLabel(padre);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setWordWrap(true);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(260);
    return l;
}

QLabel* nota(const QString& texto, QWidget* padre) {
    auto* l = new QLabel(texto, padre);
    l->setWordWrap(true);
    return l;
}

// setPlainText fires textChanged again from inside the handler, but the cut text no longer exceeds
// the limit, so it stops there: with `largo` 255, 260 characters become 255 and the second pass
// does nothing. Replacing the text puts the cursor at the start, hence the move to the end.
void limitaMemo(QPlainTextEdit* memo, int largo) {
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, largo] {
        const QString t = memo->toPlainText();
        if (t.size() > largo) {
            memo->setPlainText(t.left(largo));
            memo->moveCursor(QTextCursor::End);
        }
    });
}

QString direccionServicio(const QString& carpetaPrograma, const QString& ruta) {
    StoreAdminIni ini(carpetaPrograma);
    QString base =
        ini.ini().readString(QStringLiteral("SERVICIO"), QStringLiteral("PAGINA"),
                             QStringLiteral("http://") + StoreAdminIni::ServidorPredeterminado());
    // `ruta` must bring its own leading slash: a base "x//" is cut to "x", and "/a" then makes
    // "x/a".
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + ruta;
}

BotonesDialogo AgregaBotones(QBoxLayout* capa, QDialog* dialogo, std::function<void()> ayuda) {
    BotonesDialogo b;
    auto* fila = new QHBoxLayout;
    fila->addStretch();
    b.aceptar = new QPushButton(QStringLiteral("&Aceptar"), dialogo);
    b.aceptar->setObjectName(QStringLiteral("btnAceptar"));
    b.aceptar->setDefault(true);
    b.cancelar = new QPushButton(QStringLiteral("&Cancelar"), dialogo);
    b.cancelar->setObjectName(QStringLiteral("btnCancelar"));
    b.ayuda = new QPushButton(QStringLiteral("A&yuda"), dialogo);
    b.ayuda->setObjectName(QStringLiteral("btnAyuda"));
    for (QPushButton* boton : {b.aceptar, b.cancelar, b.ayuda})
        fila->addWidget(boton);
    capa->addLayout(fila);
    // The button takes a copy of `ayuda` and the shortcut then takes the original by move; in the
    // other order the button would get a moved-from function.
    QObject::connect(b.ayuda, &QPushButton::clicked, dialogo, ayuda);
    QObject::connect(new QShortcut(QKeySequence::HelpContents, dialogo), &QShortcut::activated,
                     dialogo, std::move(ayuda));
    return b;
}

}  // namespace sa::storeadmin::controles
