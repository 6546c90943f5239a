#pragma once
// TfrmReduceImg: "Reducir imagen", the dialog that asks how to reduce a picture: a
// lower JPEG quality (a slider of 19 steps, quality 100 - 5 x position, so 95 down to
// 10 and none at position 0) and a new height (15 to 1024 pixels, or the picture's own
// height when it is taller), and whether the result overwrites the current file. The
// width is not asked: it keeps the picture's proportion, unless "&Usar recomendado" set
// both sizes to the template's recommended ones. The dialog only asks; the image frame
// reduces (TfmeImagen::AplicaReduccion).

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace sa::storeadmin {

class TfrmReduceImg : public QDialog {
public:
    // `ancho`, `alto`: the picture's current size; `contextoAyuda`: the host window's
    // help context.
    TfrmReduceImg(int ancho, int alto, int contextoAyuda, QWidget* parent = nullptr);

    // Shows "&Usar recomendado", which sets both sizes to these.
    void UsaRecomendado(int ancho, int alto);

    int Posicion() const;
    // 100 - 5 x position; 0 when the position is 0 (no compression asked).
    int Calidad() const;
    // The chosen width: the recommended one when "&Usar recomendado" set the height,
    // else the current width scaled by the chosen height.
    int Ancho() const;
    int Alto() const;
    bool Sobrescribe() const;

    QSlider* Deslizador() const { return m_calidad; }
    QLabel* Porcentaje() const { return m_porcentaje; }
    QSpinBox* EdtAlto() const { return m_alto; }
    QSpinBox* EdtAncho() const { return m_ancho; }
    QCheckBox* ChkSobrescribir() const { return m_sobrescribir; }
    QPushButton* BtnAceptar() const { return m_aceptar; }
    QPushButton* BtnRecomendado() const { return m_recomendado; }

    static QString AnclaAyuda(int contexto);

private:
    void actualiza();

    int m_contexto;
    int m_anchoActual = 0;
    int m_altoActual = 0;
    bool m_recomendadoElegido = false;
    int m_anchoRecomendado = 0;
    int m_altoRecomendado = 0;
    QSlider* m_calidad = nullptr;
    QLabel* m_porcentaje = nullptr;
    QSpinBox* m_alto = nullptr;
    QSpinBox* m_ancho = nullptr;
    QCheckBox* m_sobrescribir = nullptr;
    QPushButton* m_aceptar = nullptr;
    QPushButton* m_recomendado = nullptr;
};

}  // namespace sa::storeadmin
