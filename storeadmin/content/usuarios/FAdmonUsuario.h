#pragma once
// TAdmonUsuario: the users list ("Control de Usuarios") of the users administration.
//
// The list shows the users of the open store and those of every store (AdmonUsuarios
// over the registry's `Usuarios`), by number, with the columns "Número", "Nombre
// completo", "Clasificación", "Estatus", "Clave de Acceso" and "Contraseña" (a mask,
// never the password) and the count "Usuarios=n" below. "Nuevo..." opens the editor
// TAdmonUsuaModif in add mode; "Modificar..." (also a double click) and "Eliminar" act
// on the selected user. After the editor closes, however it closes, the list is read
// again. A failure of the table database under a button is told in a box and the list
// stays open (usuarios/ErrorTabla.h).
//
// Grouping. A column header dragged onto the panel above the list groups the users by
// that column: one row per value (ascending), the users of that value under it, the
// groups collapsed at first; the panel then names the column, and its button puts the
// plain list back. While nothing is grouped the panel reads "Para ordenar, arrastre
// aqui la cabecera de la columna". A group row stands for several users: modifying or
// deleting it is refused ("No se permite la modificación multiple..."), and the group
// opens on its first user, who is then the one acted on.
//
// Model layout: column 0 of a user's row holds the user number in Qt::UserRole; a
// group row holds none and has the users as children.

#include "usuarios/AdmonUsuarios.h"

#include <QDialog>
#include <QPoint>

#include <functional>

class QAction;
class QLabel;
class QModelIndex;
class QStandardItem;
class QStandardItemModel;
class QToolBar;
class QToolButton;
class QTreeView;

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin {

inline constexpr int kAyudaUsuarios = 167;
// The panel's hint while nothing is grouped.
inline constexpr const char* kArrastreCabecera =
    "Para ordenar, arrastre aqui la cabecera de la columna";
// The MIME type of a column header dragged onto the group panel (the column number).
inline constexpr const char* kMimeColumnaUsuarios = "application/x-storeadmin-columna-usuarios";

class TAdmonUsuario : public QDialog {
public:
    // `usuarios`: the registry's Usuarios table (not the one the logged-in user is
    // kept on); `tienda`: the open store; `operador`: the logged-in user.
    TAdmonUsuario(sa::tabledb::Table& usuarios, int tienda, usuarios::Operador operador,
                  QWidget* parent = nullptr);

    void actNuevoExecute();
    void actModificaExecute();
    void actEliminaExecute();
    // Reads the list again, keeping the focused user when he is still there.
    void Refresca();

    // Groups the list by column `columna` (0 to 5); -1 puts the plain list back.
    void AgrupaPor(int columna);
    int ColumnaAgrupada() const { return m_agrupada; }

    // How the editor is run (exec by default; tests drive it themselves).
    std::function<void(QDialog&)> EjecutaEditor;

    QTreeView* grdUsuarios() const { return m_rejilla; }
    QStandardItemModel* Modelo() const { return m_modelo; }
    QLabel* lblCuenta() const { return m_cuenta; }
    QWidget* PanelAgrupacion() const { return m_panel; }
    QLabel* lblAgrupacion() const { return m_indicacion; }
    QAction* actNuevo() const { return m_nuevo; }
    QAction* actModifica() const { return m_modifica; }
    QAction* actElimina() const { return m_elimina; }
    // The number of the selected user, empty when none is (or a group row is).
    QString UsuarioSeleccionado() const;
    void SeleccionaUsuario(const QString& usuario);
    // Selects the group row of a value of the grouped column; false when none.
    bool SeleccionaGrupo(const QString& valor);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void abreEditor(bool alta, const QString& usuario);
    // Refresca, a failure told in a box (the list stays as it was).
    void refrescaSinFallar();
    // The selected row when it is a group: refused with `aviso`, the group opened on
    // its first user (selected). True when it was a group.
    bool rehusaGrupo(const char* aviso);
    QStandardItem* itemSeleccionado() const;
    void muestraPanel();

    usuarios::AdmonUsuarios m_admon;
    QList<usuarios::FilaUsuario> m_filas;
    int m_agrupada = -1;
    QToolBar* m_barra = nullptr;
    QAction* m_nuevo = nullptr;
    QAction* m_modifica = nullptr;
    QAction* m_elimina = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_indicacion = nullptr;
    QToolButton* m_quitaGrupo = nullptr;
    QTreeView* m_rejilla = nullptr;
    QStandardItemModel* m_modelo = nullptr;
    QLabel* m_cuenta = nullptr;
    QPoint m_inicioArrastre;
    int m_columnaArrastre = -1;
};

}  // namespace sa::storeadmin
