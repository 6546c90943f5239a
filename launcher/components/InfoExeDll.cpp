/*
 * Reads selected strings from a file's version block and compares dotted version texts. Ejecuta
 * checks the selection, then the file, then the block, and the first check that fails calls its
 * notification and ends the run with false. Strings from an earlier run survive the first two
 * failures, since they are cleared only after the read has been tried. The comparison needs no
 * file: cualEsMayor just turns the result of compareVersionTexts into a number.
 */
#include "components/InfoExeDll.h"

#include "pe/VersionReader.h"

#include <optional>
#include <system_error>

namespace sa::launcher {
namespace {

// The order is fixed: entry i belongs to bit i of TInfoPropiedad and to m_strings[i], which the
// getters read by index.
const char* const kItemNames[9] = {"FileVersion",      "FileDescription", "LegalCopyright",
                                   "CompanyName",      "ProductName",     "InternalName",
                                   "OriginalFilename", "ProductVersion",  "LegalTrademarks"};

// A whole number as the comparison takes it: an optional sign and decimal digits
// within 32 bits; nothing for anything else, the empty text included.
std::optional<long long> wholeNumber(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QString zeroWhenEmpty(const QString& text) {
    return text.isEmpty() ? QStringLiteral("0") : text;
}

}  // namespace

VersionOrder compareVersionTexts(const QString& first, const QString& second) {
    QString a = zeroWhenEmpty(first.trimmed());
    QString b = zeroWhenEmpty(second.trimmed());
    // Adds one ".0" at a time and runs again after each part. "1.2" against "1.2.1" becomes "2"
    // against "2.1" after the first part, then "2.0" against "2.1", and the second is greater.
    const auto padShorter = [&] {
        const bool dotA = a.contains(u'.');
        const bool dotB = b.contains(u'.');
        if (dotA && !dotB)
            b += QStringLiteral(".0");
        else if (dotB && !dotA)
            a += QStringLiteral(".0");
    };
    padShorter();
    while (a.contains(u'.') && b.contains(u'.')) {
        const qsizetype dotA = a.indexOf(u'.');
        const qsizetype dotB = b.indexOf(u'.');
        const auto partA = wholeNumber(a.left(dotA));
        const auto partB = wholeNumber(b.left(dotB));
        // Parts are read only as far as the first difference, so "2.x" against "1.0" is still
        // greater, while "1..2" against "1.0.2" is not comparable because of its empty middle
        // part.
        if (!partA || !partB)
            return VersionOrder::NotComparable;
        a.remove(0, dotA + 1);
        b.remove(0, dotB + 1);
        if (*partA > *partB)
            return VersionOrder::FirstGreater;
        if (*partA < *partB)
            return VersionOrder::SecondGreater;
        padShorter();
    }
    // The padding keeps dots on both sides or on neither, so one part each is left here. A
    // trailing dot leaves an empty one, which counts as 0: "1." equals "1".
    const auto lastA = wholeNumber(zeroWhenEmpty(a));
    const auto lastB = wholeNumber(zeroWhenEmpty(b));
    if (!lastA || !lastB)
        return VersionOrder::NotComparable;
    if (*lastA > *lastB)
        return VersionOrder::FirstGreater;
    if (*lastA < *lastB)
        return VersionOrder::SecondGreater;
    return VersionOrder::Equal;
}

int TInfoExeDll::cualEsMayor(const QString& a, const QString& b) const {
    switch (compareVersionTexts(a, b)) {
        case VersionOrder::Equal:
            return 0;
        case VersionOrder::FirstGreater:
            return 1;
        case VersionOrder::SecondGreater:
            return 2;
        case VersionOrder::NotComparable:
            break;
    }
    return 3;
}

void TInfoExeDll::ClearInfoExeDll() {
    for (QString& s : m_strings)
        s.clear();
}

bool TInfoExeDll::Ejecuta() {
    if (!Buscar) {
        NoItems();
        return false;
    }
    std::error_code ec;
    // The error_code overload reports an unreadable path as false instead of throwing.
    if (Archivo.empty() || !std::filesystem::is_regular_file(Archivo, ec)) {
        NoArchivo();
        return false;
    }
    std::optional<sa::pe::VersionInfo> info;
    try {
        info = sa::pe::readFileVersion(Archivo);
    } catch (const std::exception&) {
        // A file that is no image, or a damaged one, has no version block to read.
    }
    // Cleared before the result is checked, so a file without version data does not show the
    // strings of the previous one.
    ClearInfoExeDll();
    if (!info || info->translations.empty()) {
        NoInfo();
        return false;
    }
    const auto [language, codePage] = info->translations.front();
    // Four hexadecimal digits each, padded with zeros: language 1033 and code page 1200 give
    // "040904b0".
    const QString block = QStringLiteral("%1%2")
                              .arg(language, 4, 16, QLatin1Char('0'))
                              .arg(codePage, 4, 16, QLatin1Char('0'));
    const std::string blockText = block.toStdString();
    for (int i = 0; i < 9; ++i) {
        if (!(Buscar & TInfoPropiedad(1u << i)))
            continue;
        // A selected item the block lacks stays empty from the clearing above.
        if (const auto value = info->string(blockText, kItemNames[i]))
            m_strings[i] = QString::fromStdString(*value);
    }
    // The personal labels have the tenth bit, outside the loop over the nine fixed names. Valores
    // is rebuilt in the order of Etiquetas, so the same index serves both lists.
    if ((Buscar & TInfoPropiedad::ipPersonales) && !InfoPersonal.Etiquetas.isEmpty()) {
        InfoPersonal.Valores.clear();
        for (const QString& label : InfoPersonal.Etiquetas) {
            const auto value = info->string(blockText, label.toStdString());
            // Two blanks keep one value line per label when the item is missing.
            InfoPersonal.Valores.append(value ? QString::fromStdString(*value)
                                              : QStringLiteral("  "));
        }
    }
    return true;
}

void TInfoExeDll::NoArchivo() {
    // Calling an empty std::function would throw, so the three notifications test theirs first.
    if (OnNoArchivo)
        OnNoArchivo();
}

void TInfoExeDll::NoInfo() {
    if (OnNoInfo)
        OnNoInfo();
}

void TInfoExeDll::NoItems() {
    if (OnNoItems)
        OnNoItems();
}

}  // namespace sa::launcher
