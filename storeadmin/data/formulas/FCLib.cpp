#include "formulas/FCLib.h"

#include "formulas/FC.h"

#include <optional>

namespace sa::formulas {

int TFunctionList::IndexOf(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
        if (detail::sameName(Name(i), name))
            return i;
    return -1;
}

int TFunctionList::Add(const std::string& name, const std::string& definition) {
    if (!IsIdentifier(name))
        return kIdentificadorInvalido;
    if (FindBuiltin(name) >= 0 || m_lib.IndexOfFunction(name) >= 0 || m_lib.IndexOfAlias(name) >= 0)
        return kIdentificadorReservado;
    TInternalExprArray tokens;
    const int code = ParseFormula(definition, &tokens, nullptr, &m_lib);
    if (code != 0)
        return code;
    m_items.push_back(name);
    m_items.push_back(definition);
    return 0;
}

void TFunctionList::SetItems(std::vector<std::string> items) {
    m_items = std::move(items);
}

TFormulaLib::TFormulaLib() : m_functions(*this), m_aliases(*this) {}

TFormulaLib::~TFormulaLib() {
    // Formulas that still use the library forget it.
    const auto users = m_users;
    for (TCustomFormula* formula : users)
        formula->libraryGone();
}

std::string TFormulaLib::ExpandAliases(std::string_view text) const {
    std::u32string out;
    if (!expand(detail::decode(text), out))
        throw EFCError(kErrorInterno);
    return detail::encode(out);
}

namespace {

// Replaces every whole word that names an alias by the alias's definition, itself
// replaced. Since a replaced definition holds no alias any more and a whole word is
// bounded by characters that are no name characters, one pass from the left gives
// what replacing alias by alias in list order gives. Each definition is replaced once
// and remembered; a definition met again while it is being replaced is a cycle.
class Expander {
public:
    explicit Expander(const TFunctionList& aliases)
        : m_aliases(aliases), m_done(aliases.Count()), m_active(aliases.Count(), false) {}

    bool run(std::u32string_view text, std::u32string& out) {
        std::size_t i = 0;
        while (i < text.size()) {
            if (!detail::isWordChar(text[i])) {
                out.push_back(text[i++]);
            } else {
                std::size_t j = i;
                while (j < text.size() && detail::isWordChar(text[j]))
                    ++j;
                const std::u32string_view word = text.substr(i, j - i);
                const int alias = m_aliases.IndexOf(detail::encode(word));
                if (alias < 0) {
                    out.append(word);
                } else {
                    const std::u32string* definition = expanded(alias);
                    if (definition == nullptr)
                        return false;
                    out.append(*definition);
                }
                i = j;
            }
            if (out.size() > TFormulaLib::kMaxExpandedLength)
                return false;
        }
        return true;
    }

private:
    const std::u32string* expanded(int alias) {
        if (m_done[alias])
            return &*m_done[alias];
        // An alias that stands, directly or not, for itself; or a chain of aliases
        // deeper than the machine stack should be asked to follow.
        if (m_active[alias] || m_depth >= kMaxDepth)
            return nullptr;
        m_active[alias] = true;
        ++m_depth;
        std::u32string out;
        const bool ok = run(detail::decode(m_aliases.Definition(alias)), out);
        --m_depth;
        m_active[alias] = false;
        if (!ok)
            return nullptr;
        m_done[alias] = std::move(out);
        return &*m_done[alias];
    }

    static constexpr int kMaxDepth = 256;
    const TFunctionList& m_aliases;
    int m_depth = 0;
    std::vector<std::optional<std::u32string>> m_done;
    std::vector<bool> m_active;
};

}  // namespace

bool TFormulaLib::expand(std::u32string_view text, std::u32string& out) const {
    out.clear();
    if (m_aliases.Count() == 0) {
        out.assign(text);
        return out.size() <= kMaxExpandedLength;
    }
    return Expander(m_aliases).run(text, out);
}

}  // namespace sa::formulas
