#pragma once
// TAdmonUsuaModif: the user editor ("Alta de usuarios" / "Modificar datos del
// usuario") of the users administration, over AdmonUsuarios (usuarios/AdmonUsuarios.h),
// which makes every check and writes the row.
//
// Page "&Usuario": the number (read-only, three digits), the full name, the access
// key and the password (ValidadorClave.h; the password is masked and, when
// modifying, starts empty: empty keeps the stored one), the classification and
// "Ac&tivo". Page "&Perfil" (hidden for an administrator): the radio group "Menus "
// of ten items, each showing its check list, one item per rights position.
//
// Choosing a classification puts its default marks into the lists, but not while a
// user is being loaded (the loading flag). Unticking "Sincronizar" or "Transmitir y
// recibir" unticks and disables the "Configurar" of its list. User "000" keeps its
// classification and "Ac&tivo" disabled and its lists unloaded.
//
// Add mode stays open after each user for the next one; modify mode closes on
// success. A number past 999 shows the limit message and disables "&Aceptar".

#include "usuarios/AdmonUsuarios.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace sa::storeadmin {

inline constexpr int kAyudaAltaUsuario = 164;
inline constexpr int kAyudaModificaUsuario = 165;

class TAdmonUsuaModif : public QDialog {
public:
    enum class Modo { Alta, Modifica };
    // Modifica: `usuario` is the number of the user edited.
    TAdmonUsuaModif(usuarios::AdmonUsuarios& admon, Modo modo, const QString& usuario = {},
                    QWidget* parent = nullptr);

    // "&Aceptar".
    void btnAceptarClick();
    void AgregaUsuario();
    void ModificaUsuario();

    // Check lists to marks and back.
    QSet<int> Marcas() const;
    void MarcaPerfil(const QSet<int>& marcas);
    // Users added so far (add mode).
    int Agregados() const { return m_agregados; }

    QTabWidget* Paginas() const { return m_paginas; }
    QLineEdit* edtNumero() const { return m_numero; }
    QLineEdit* edtNombre() const { return m_nombre; }
    QLineEdit* edtClave() const { return m_clave; }
    QLineEdit* edtContrasena() const { return m_contrasena; }
    QComboBox* cmbClasificacion() const { return m_clasificacion; }
    QCheckBox* chkActivo() const { return m_activo; }
    QPushButton* btnAceptar() const { return m_aceptar; }
    QPushButton* btnCancelar() const { return m_cancelar; }
    QButtonGroup* rgMenus() const { return m_menus; }
    QListWidget* Lista(int grupo) const { return m_listas.at(static_cast<std::size_t>(grupo)); }
    // The check item of a rights position (nullptr: none).
    QListWidgetItem* Item(int posicion) const { return item(posicion); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void carga();
    void preparaAlta(const QString& numero);
    void clasificacionCambiada(int indice);
    void muestraPerfil(bool visible);
    void itemCambiado(int posicion, bool marcado);
    void enfoca(usuarios::Campo campo);
    usuarios::DatosUsuario datos() const;
    QListWidgetItem* item(int posicion) const;

    usuarios::AdmonUsuarios& m_admon;
    Modo m_modo;
    QString m_usuario;
    bool m_cargando = true;
    int m_agregados = 0;
    QTabWidget* m_paginas = nullptr;
    QWidget* m_paginaUsuario = nullptr;
    QWidget* m_paginaPerfil = nullptr;
    QLineEdit* m_numero = nullptr;
    QLineEdit* m_nombre = nullptr;
    QLineEdit* m_clave = nullptr;
    QLineEdit* m_contrasena = nullptr;
    QComboBox* m_clasificacion = nullptr;
    QCheckBox* m_activo = nullptr;
    QButtonGroup* m_menus = nullptr;
    QStackedWidget* m_pilaListas = nullptr;
    std::array<QListWidget*, 10> m_listas{};
    QPushButton* m_aceptar = nullptr;
    QPushButton* m_cancelar = nullptr;
};

}  // namespace sa::storeadmin
