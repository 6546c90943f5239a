#pragma once
// Controls shared by the store configuration's dialogs: the icon lists and title bands
// of TfrmConfiguracion's two tabs (with the pages' titles and help anchors), the
// framed read-only values and notes of its pages, the service's web addresses, and
// the row of "&Aceptar", "&Cancelar" and "A&yuda" that ends each of its dialogs.

#include <QString>

#include <functional>

class QBoxLayout;
class QDialog;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace sa::ui {
class TNetGradient;
}

namespace sa::storeadmin::controles {

// One item of a tab's list: its text, the band's title, its icon resource and the
// anchor of its help.
struct Elemento {
    const char* texto;
    const char* titulo;
    const char* icono;
    const char* ancla;
};

// Tab "Parámetros", in the order of TfrmConfiguracion::Pagina.
inline constexpr Elemento kParametros[] = {
    {"Registro", "Registro", "BMP_REGISTRO", "Tienda___Registro"},
    {"Transmisión", "Transmisión", "BMP_TRANSMISION", "Transmision"},
    {"Datos Varo", "Varo", "BMP_DATOSVARO", "Tienda___Datos_Varo"},
    {"Pedidos", "Pedidos", "BMP_PEDIDOS", "Tienda__Pedidos"},
    {"Inventario", "Inventario", "BMP_INVENTARIO", "Tienda_Inventario"},
    {"Clientes", "Clientes y visitantes", "BMP_CLIENTES", "Tienda___Clientes_y_Visitantes"},
    {"Correo", "Correo", "BMP_CORREO", "Tienda__Correo"},
    {"Pagos", "Tipos de pago", "BMP_PAGOS", "Tienda___Tipos_de_pago"},
    {"Impuestos y envíos", "Impuestos y envíos", "BMP_IMPUESTOSENVIOS",
     "Tienda___Impuestos_y_envios"},
};

// Tab "Diseño", in the order of TfrmConfiguracion::PaginaDiseno.
inline constexpr Elemento kDiseno[] = {
    {"Información", "Información de la tienda", "BMP_INFORMACION", "Informacion"},
    {"Logotipo", "Logotipo de la tienda", "BMP_LOGOTIPO", "Logotipo"},
    {"Plantillas", "Plantillas", "BMP_PLANTILLAS", "Plantilla"},
    {"Editar Plantillas", "Edición", "BMP_EDITARPLANTILLAS", "Editar_plantilla"},
};

// A tab's list of big icons over their texts.
QListWidget* creaLista(const Elemento* elementos, int cuantos, QWidget* padre);
// The gradient band that shows the selected page's title.
ui::TNetGradient* creaBanda(QWidget* padre);
// A framed, selectable value of a page that is shown, not edited.
QLabel* valor(QWidget* padre);
// A wrapped note.
QLabel* nota(const QString& texto, QWidget* padre);
// Keeps `memo` at most `largo` characters long (the size of the field it edits): text
// beyond it, typed or pasted, is cut off.
void limitaMemo(QPlainTextEdit* memo, int largo);
// The service's address `ruta` under the page of StoreAdmin.ini's [SERVICIO].
QString direccionServicio(const QString& carpetaPrograma, const QString& ruta);

struct BotonesDialogo {
    QPushButton* aceptar = nullptr;
    QPushButton* cancelar = nullptr;
    QPushButton* ayuda = nullptr;
};
// Adds the right-aligned row "&Aceptar" (the default button), "&Cancelar", "A&yuda"
// to `capa`; the help button and F1 (a shortcut of the dialog, so that F1 opens its
// page rather than the main window's) call `ayuda`. Accepting and cancelling are the
// caller's to connect.
BotonesDialogo AgregaBotones(QBoxLayout* capa, QDialog* dialogo, std::function<void()> ayuda);

}  // namespace sa::storeadmin::controles
