#pragma once
// The phonetic coder: each word of a name becomes a short consonant code, so that
// customers, visitors and products can be found by how their names sound.
//
// A coder (TMetaphone) holds a list of rules (TCadenas): rule r pairs a pattern
// Gramatica[r] with a code Sonido[r]. A pattern is a sequence of letters, any of which
// may be followed by a quoted group of alternatives ('H.K.' : a quote, alternatives
// each ended by a full stop, a closing quote); such a letter matches only together
// with one of its alternatives, and letters inside a group are never looked up
// themselves. The coder scans the text in runs: within a run it skips vowels (other
// than the first character), tries the rules in order at the current character,
// appends the code of the first rule that matches and starts again with rule 0 after
// what matched; a character no rule matches ends the run, is skipped, and a new run
// begins while the position is below the text's length. The scan stopping one
// position before the end, the initial vowel coded with rule 0 and nothing being
// collapsed or cut are part of the codes that the key tables already hold, and stay.
//
// The global coder (Fonetico()) has OutLength 4 and six rules: BFPV B, CGJKQSXZ C,
// DT D, L L, MN M, R R. It lives for the whole program; callers set instring and read
// outstring on the user-interface thread only.

#include <QString>
#include <QStringList>

namespace sa::storeadmin {

// A pair of index-aligned rule lists.
class TCadenas {
public:
    const QStringList& Gramatica() const { return m_gramatica; }
    const QStringList& Sonido() const { return m_sonido; }
    void setGramatica(const QStringList& lista) { m_gramatica = lista; }
    void setSonido(const QStringList& lista) { m_sonido = lista; }

private:
    QStringList m_gramatica;
    QStringList m_sonido;
};

class TMetaphone {
public:
    const TCadenas& Fonetica() const { return m_fonetica; }
    void setFonetica(const TCadenas& reglas) { m_fonetica = reglas; }

    int OutLength() const { return m_outLength; }
    // Accepts 1 to 99; any other value is ignored.
    void setOutLength(int largo);

    const QString& instring() const { return m_instring; }
    // Stores the text with the ASCII letters a-z upper-cased (other letters keep their
    // case) and codes it at once.
    void setInstring(const QString& texto);
    const QString& outstring() const { return m_outstring; }

    // Codes instring into outstring; empty when instring is empty or OutLength is not
    // above 0.
    void Codifica();

private:
    // Whether the pattern matches at position `i` (0-based); on a match `i` moves past
    // what matched.
    bool coincide(const QString& patron, qsizetype& i) const;

    TCadenas m_fonetica;
    int m_outLength = 20;
    QString m_instring;
    QString m_outstring;
};

// The program's coder with the six built-in rules and OutLength 4.
TMetaphone& Fonetico();

}  // namespace sa::storeadmin
