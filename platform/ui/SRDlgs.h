#pragma once
// File dialogs that carry one extra control below the standard controls.
//
// TChkbOpenDialog / TChkbSaveDialog carry a check box (`DialogoCheckBox`, captioned
// `TextoCheckBox`, unchecked again at every Execute, its clicks going to
// `OnClickCheckBox`); TBotonOpenDialog / TBotonSaveDialog carry a push button
// (`ExtraBoton`, captioned `TextoBoton`, its clicks going to `OnClickBoton`). The
// control sits on the panel `ExtraPanel` under a separator line `Separador`, at the
// bottom of the dialog. Setting the caption while the dialog is shown changes it at
// once; when the dialog closes any tool tip shown is hidden.
//
// The standard part keeps the properties the forms set: FileName, Filter in the form
// "description|patterns|description|patterns" (patterns separated by ";"),
// FilterIndex (from 1), InitialDir, DefaultExt and Title. FilterIndex is read back
// from the filter chosen, which the dialog shows without its patterns. A name typed
// without an extension gets one only when DefaultExt is set: the chosen filter's
// extension when that filter names one ("*.xls"; DefaultExt itself when the filter
// lists it), else DefaultExt, so that a file saved as a spreadsheet is not named
// ".csv". The save dialogs do not ask before replacing a file: the forms ask that
// themselves. The dialog's own texts are Spanish.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QFileDialog;
class QFrame;
class QPushButton;
class QWidget;

namespace sa::ui {

class TExtDialog {
public:
    virtual ~TExtDialog();
    TExtDialog(const TExtDialog&) = delete;
    TExtDialog& operator=(const TExtDialog&) = delete;

    // Shows the dialog modally; true when the user chose a file (FileName, Files and
    // FilterIndex then hold the choice).
    bool Execute(QWidget* parent = nullptr);

    QString FileName;
    QStringList Files;
    QString Filter;
    int FilterIndex = 1;
    QString InitialDir;
    QString DefaultExt;
    QString Title;

    QWidget* ExtraPanel() const { return m_panel.get(); }
    QFrame* Separador() const { return m_separator; }
    // The dialog while it is shown, else null.
    QFileDialog* Dialog() const { return m_dialog; }

    // Qt's name filters for a filter text.
    static QStringList nameFilters(const QString& filter);
    // The position (from 1) of the filter the dialog shows as `shown`, with or without
    // its patterns; 0 when none.
    static int filterIndex(const QString& filter, const QString& shown);
    // The extension a name typed without one gets under filter `index` (from 1); empty
    // when `defaultExt` is.
    static QString defaultSuffix(const QString& filter, int index, const QString& defaultExt);

protected:
    enum class Mode { Open, Save };
    explicit TExtDialog(Mode mode);
    // Puts the extra control on the panel.
    void setExtraControl(QWidget* control);
    // Called before each showing.
    virtual void prepare() {}

private:
    Mode m_mode;
    std::unique_ptr<QWidget> m_panel;
    QFrame* m_separator = nullptr;
    QFileDialog* m_dialog = nullptr;
};

class TChkbOpenDialog : public TExtDialog {
public:
    TChkbOpenDialog();
    QString TextoCheckBox() const;
    void setTextoCheckBox(const QString& text);
    QCheckBox* DialogoCheckBox() const { return m_check; }
    std::function<void(TChkbOpenDialog&)> OnClickCheckBox;

protected:
    explicit TChkbOpenDialog(Mode mode);
    void prepare() override;

private:
    QCheckBox* m_check = nullptr;
};

class TChkbSaveDialog : public TChkbOpenDialog {
public:
    TChkbSaveDialog() : TChkbOpenDialog(Mode::Save) {}
};

class TBotonOpenDialog : public TExtDialog {
public:
    TBotonOpenDialog();
    QString TextoBoton() const;
    void setTextoBoton(const QString& text);
    QPushButton* ExtraBoton() const { return m_button; }
    std::function<void(TBotonOpenDialog&)> OnClickBoton;

protected:
    explicit TBotonOpenDialog(Mode mode);

private:
    QPushButton* m_button = nullptr;
};

class TBotonSaveDialog : public TBotonOpenDialog {
public:
    TBotonSaveDialog() : TBotonOpenDialog(Mode::Save) {}
};

}  // namespace sa::ui
