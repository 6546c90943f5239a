#pragma once
// TAdmonUsuario: the users list ("Control de Usuarios") of the users administration.
//
// The list shows the users of the open store and those of every store (AdmonUsuarios
// over the registry's `Usuarios`), by number, with the columns "Número", "Nombre
// completo", "Clasificación", "Estatus", "Clave de Acceso" and "Contraseña" (a mask,
// never the password) and the count "Usuarios=n" below. "Nuevo..." opens the editor
// TAdmonUsuaModif in add mode; "Modificar..." (also a double click) and "Eliminar" act
// on the selected user. After the editor closes, however it closes, the list is read
// again.

#include "usuarios/AdmonUsuarios.h"

#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QStandardItemModel;
class QTableView;
class QToolBar;

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin {

inline constexpr int kAyudaUsuarios = 167;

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

    // How the editor is run (exec by default; tests drive it themselves).
    std::function<void(QDialog&)> EjecutaEditor;

    QTableView* grdUsuarios() const { return m_rejilla; }
    QStandardItemModel* Modelo() const { return m_modelo; }
    QLabel* lblCuenta() const { return m_cuenta; }
    QAction* actNuevo() const { return m_nuevo; }
    QAction* actModifica() const { return m_modifica; }
    QAction* actElimina() const { return m_elimina; }
    // The number of the selected user, empty when none is.
    QString UsuarioSeleccionado() const;
    void SeleccionaUsuario(const QString& usuario);

private:
    void abreEditor(bool alta, const QString& usuario);

    usuarios::AdmonUsuarios m_admon;
    QToolBar* m_barra = nullptr;
    QAction* m_nuevo = nullptr;
    QAction* m_modifica = nullptr;
    QAction* m_elimina = nullptr;
    QTableView* m_rejilla = nullptr;
    QStandardItemModel* m_modelo = nullptr;
    QLabel* m_cuenta = nullptr;
};

}  // namespace sa::storeadmin
