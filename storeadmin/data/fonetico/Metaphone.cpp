/*
 * Turns the text given to setInstring into a string of rule codes. setInstring stores the
 * upper-cased text and runs Codifica at once, which walks one index through it and asks coincide,
 * rule by rule, whether a pattern matches there; coincide itself moves that index past a match.
 * Fonetico hands out one shared coder, so outstring holds just the code of the last text set, and
 * a caller must take it before setting the next.
 */
#include "fonetico/Metaphone.h"

namespace sa::storeadmin {

namespace {

bool esVocal(QChar c) {
    return c == u'A' || c == u'E' || c == u'I' || c == u'O' || c == u'U';
}

// The character at i, or a null character past the end (which no rule matches and
// which is no vowel).
QChar en(const QString& s, qsizetype i) {
    return i < s.size() ? s[i] : QChar();
}

}  // namespace

void TMetaphone::setOutLength(int largo) {
    if (largo >= 1 && largo <= 99)
        m_outLength = largo;
}

void TMetaphone::setInstring(const QString& texto) {
    QString mayusculas = texto;
    for (QChar& c : mayusculas)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    m_instring = mayusculas;
    Codifica();
}

// The first place outside a group where the pattern has the character at i decides: if its group
// has no fitting alternative, the answer is false even when the same letter stands again further
// on. On false i is unchanged; on true it advances by at least one, which lets the scan end.
bool TMetaphone::coincide(const QString& patron, qsizetype& i) const {
    const QChar c = en(m_instring, i);
    if (c.isNull())
        return false;
    for (qsizetype p = 0; p < patron.size(); ++p) {
        const bool conGrupo = p + 1 < patron.size() && patron[p + 1] == u'\'';
        if (patron[p] != c) {
            if (conGrupo) {
                const qsizetype cierre = patron.indexOf(u'\'', p + 2);
                if (cierre < 0)
                    return false;  // an unclosed group: nothing after it is a letter
                p = cierre;
            }
            continue;
        }
        if (!conGrupo) {
            i += 1;
            return true;
        }
        const qsizetype cierre = patron.indexOf(u'\'', p + 2);
        if (cierre < 0)
            return false;
        // Alternatives, each ended by a full stop, tried in order against the text
        // after c.
        qsizetype inicio = p + 2;
        while (inicio < cierre) {
            qsizetype punto = patron.indexOf(u'.', inicio);
            // The last alternative may lack its full stop: it then ends at the closing quote.
            if (punto < 0 || punto > cierre)
                punto = cierre;
            const QStringView alternativa = QStringView(patron).mid(inicio, punto - inicio);
            if (i + 1 + alternativa.size() <= m_instring.size() &&
                QStringView(m_instring).mid(i + 1, alternativa.size()) == alternativa) {
                // Pattern C'H.K.' on CKCC at i = 0: H fails, K fits, and i becomes 2.
                i += 1 + alternativa.size();
                return true;
            }
            inicio = punto + 1;
        }
        return false;
    }
    return false;
}

void TMetaphone::Codifica() {
    m_outstring.clear();
    const QString& s = m_instring;
    const qsizetype n = s.size();
    if (n == 0 || m_outLength <= 0)
        return;
    const QStringList& gramatica = m_fonetica.Gramatica();
    const QStringList& sonido = m_fonetica.Sonido();
    const int reglas = static_cast<int>(gramatica.size());
    qsizetype i = 0;  // 0-based: position 1 of the rules is index 0
    for (;;) {
        int r = 0;
        while (r < reglas) {
            const QChar c = en(s, i);
            if (esVocal(c) && i != 0) {
                ++i;
                r = 0;
                continue;
            }
            QString patron = gramatica[r];
            // With the vowel put in front, rule 0 matches at once: for ALBA its pattern reads
            // ABFPV, and the vowel A plus the code B are added.
            const bool vocalInicial = i == 0 && esVocal(c);
            if (vocalInicial)
                patron.prepend(c);
            if (coincide(patron, i)) {
                // A rule beyond the end of the code list still consumes what it matched but adds
                // nothing.
                const QString codigo = r < sonido.size() ? sonido[r] : QString();
                m_outstring += vocalInicial ? QString(s[0]) + codigo : codigo;
                r = 0;
            } else {
                ++r;
            }
        }
        // The run ended at i: that character is skipped.
        ++i;
        // Tested after the run, so a one-character text is still coded. In HB the H leaves i at 1,
        // and 1 + 1 is not below 2: the B gets no run.
        if (i + 1 >= n)  // a 1-based position no longer below n
            break;
    }
}

TMetaphone& Fonetico() {
    static TMetaphone coder = [] {
        TMetaphone m;
        TCadenas reglas;
        reglas.setGramatica({QStringLiteral("BFPV"), QStringLiteral("CGJKQSXZ"),
                             QStringLiteral("DT"), QStringLiteral("L"), QStringLiteral("MN"),
                             QStringLiteral("R")});
        reglas.setSonido({QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                          QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("R")});
        m.setFonetica(reglas);
        // This does not shorten codes, since Codifica only tests that the length is above 0;
        // ClavesFoneticas cuts them to its own sizes.
        m.setOutLength(4);
        return m;
    }();
    return coder;
}

}  // namespace sa::storeadmin
