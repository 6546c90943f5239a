#pragma once
// TInfoExeDll: chosen strings of the version block of a program or library file, and
// the comparison of dotted version texts.
//
// The version block is the one sa::pe reads: the RT_VERSION resource of a Windows
// image or the ".verinfo" block of one of our own ELF files. Only the block's first
// translation is used: its language and code page, written "%04x%04x", name the string
// table that every look-up goes to. A file without a translation table gives NoInfo
// even when it has string tables. Nothing raises: failures are the result and the
// notifications.
//
// Version texts compare part by part from the left ("1.00.8" against "1.0.10" is
// older); a side with fewer parts is padded with ".0"; a part that is not a whole
// number makes the two not comparable.

#include "components/Notices.h"

#include <QFlags>
#include <QString>
#include <QStringList>
#include <filesystem>

namespace sa::launcher {

enum class TInfoPropiedad : unsigned {
    ipVersion = 1u << 0,          // FileVersion
    ipDescripcion = 1u << 1,      // FileDescription
    ipCopyright = 1u << 2,        // LegalCopyright
    ipCompania = 1u << 3,         // CompanyName
    ipNombreProducto = 1u << 4,   // ProductName
    ipNombreInterno = 1u << 5,    // InternalName
    ipNombreOriginal = 1u << 6,   // OriginalFilename
    ipVersionProducto = 1u << 7,  // ProductVersion
    ipMarcaRegistrada = 1u << 8,  // LegalTrademarks
    ipPersonales = 1u << 9,       // the labels of InfoPersonal
};
Q_DECLARE_FLAGS(TInfoPropiedades, TInfoPropiedad)
Q_DECLARE_OPERATORS_FOR_FLAGS(TInfoPropiedades)

// User-named items of the version block and their values, one value line per label.
struct TInfoPersonal {
    QStringList Etiquetas;
    QStringList Valores;
};

// The outcome of comparing two version texts.
enum class VersionOrder { Equal, FirstGreater, SecondGreater, NotComparable };
VersionOrder compareVersionTexts(const QString& a, const QString& b);

class TInfoExeDll {
public:
    virtual ~TInfoExeDll() = default;

    std::filesystem::path Archivo;
    TInfoPropiedades Buscar;
    TInfoPersonal InfoPersonal;
    NotifyEvent OnNoArchivo;
    NotifyEvent OnNoInfo;
    NotifyEvent OnNoItems;

    const QString& VersionArchivo() const { return m_strings[0]; }
    const QString& Descripcion() const { return m_strings[1]; }
    const QString& Copyright() const { return m_strings[2]; }
    const QString& Compania() const { return m_strings[3]; }
    const QString& NombreProducto() const { return m_strings[4]; }
    const QString& NombreInterno() const { return m_strings[5]; }
    const QString& NombreOriginal() const { return m_strings[6]; }
    const QString& VersionProducto() const { return m_strings[7]; }
    const QString& MarcaRegistrada() const { return m_strings[8]; }

    // Reads the selected strings of `Archivo`; false when nothing is selected, the file
    // is missing or it has no translation table.
    bool Ejecuta();
    void ClearInfoExeDll();
    // 0 equal, 1 a is greater, 2 b is greater, 3 a part is not a whole number.
    virtual int cualEsMayor(const QString& a, const QString& b) const;

protected:
    virtual void NoArchivo();
    virtual void NoInfo();
    virtual void NoItems();

private:
    QString m_strings[9];
};

}  // namespace sa::launcher
