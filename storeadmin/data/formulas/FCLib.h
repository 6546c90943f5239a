#pragma once
// FCLib: the formula library, two lists of named definitions: user functions (a
// formula over "%0", "%1", ...) and aliases (a name standing for a piece of formula
// text, replaced textually before parsing).
//
// A TFunctionList keeps its entries as one list of strings: item 2i is the name of
// entry i and item 2i+1 its definition. Add checks a new entry; SetItems takes a
// stored list as it is, without checks (as a stream does), so a stored list may hold
// entries that refer to themselves: ExpandAliases and the compiler detect such cycles
// and fail with "Error interno" instead of running without end. Alias replacement
// also fails that way when its result would exceed kMaxExpandedLength characters.
//
// Formulas that use a library register with it, and the library clears their
// reference to it when it goes.

#include "formulas/FCUtils.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sa::formulas {

class TCustomFormula;
class TFormulaLib;

class TFunctionList {
public:
    TFunctionList(const TFunctionList&) = delete;
    TFunctionList& operator=(const TFunctionList&) = delete;

    // 0 when added; -2 for a name that is no identifier, -3 for a name taken (a
    // built-in, a user function or an alias of the library, letter case ignored), or
    // the error position of the definition (parsed with the library, without unknown
    // names).
    int Add(const std::string& name, const std::string& definition);
    int Count() const { return static_cast<int>(m_items.size() / 2); }
    const std::string& Name(int i) const { return m_items.at(2 * i); }
    const std::string& Definition(int i) const { return m_items.at(2 * i + 1); }
    // Index of the entry of that name (letter case ignored), or -1.
    int IndexOf(std::string_view name) const;

    // The stored form: names and definitions alternating.
    const std::vector<std::string>& Items() const { return m_items; }
    // Takes a stored list as it is (a final odd item is kept and never read).
    void SetItems(std::vector<std::string> items);

private:
    friend class TFormulaLib;
    explicit TFunctionList(TFormulaLib& lib) : m_lib(lib) {}
    TFormulaLib& m_lib;
    std::vector<std::string> m_items;
};

class TFormulaLib {
public:
    static constexpr std::size_t kMaxExpandedLength = 1 << 20;

    TFormulaLib();
    ~TFormulaLib();
    TFormulaLib(const TFormulaLib&) = delete;
    TFormulaLib& operator=(const TFormulaLib&) = delete;

    TFunctionList& Functions() { return m_functions; }
    const TFunctionList& Functions() const { return m_functions; }
    TFunctionList& Aliases() { return m_aliases; }
    const TFunctionList& Aliases() const { return m_aliases; }

    int IndexOfFunction(std::string_view name) const { return m_functions.IndexOf(name); }
    int IndexOfAlias(std::string_view name) const { return m_aliases.IndexOf(name); }

    // The text with every alias replaced, as a whole word and without regard to case,
    // by its own definition, itself replaced the same way. Throws EFCError(-1) for a
    // cycle of aliases or a result beyond kMaxExpandedLength characters.
    std::string ExpandAliases(std::string_view text) const;
    // The same on code points; false instead of the throw.
    bool expand(std::u32string_view text, std::u32string& out) const;

private:
    friend class TCustomFormula;
    void attach(TCustomFormula* formula) { m_users.insert(formula); }
    void detach(TCustomFormula* formula) { m_users.erase(formula); }

    TFunctionList m_functions;
    TFunctionList m_aliases;
    std::set<TCustomFormula*> m_users;
};

}  // namespace sa::formulas
