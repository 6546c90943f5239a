#pragma once
// sa::Error, the one exception root of the suite, and sa::UserError below it.
//
// Every exception our code throws is an sa::Error of some module (tabledb::Error,
// pe::Error, win::IniError, storeadmin::PrincipalError, ...), so a handler that does
// not care which module failed catches sa::Error. An error carries:
// - its text, UTF-8, as what(): what the failure says;
// - optionally the system's error number for it (the engine's record-lock code 10241,
//   a numbered message of the ERP link), number() and hasNumber();
// - optionally a detail, UTF-8: what a lower layer reported (the table database's
//   message under a change-log failure), for logs and diagnostics.
//
// A UserError's text is the system's own text for the user (Spanish, exactly as the
// system words it): a message box may show it as it is. Any other error's text is
// ours, in English, naming what failed for the developer: a box never shows it but
// the system's text for the situation (messages/ErrorText.h, boxText). The detail
// is never shown in a box unless the system shows one there.
//
// Plain C++ and header-only: the ERP libraries use it as the programs do.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace sa {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& text, std::optional<int> number = std::nullopt,
                   std::string detail = {})
        : std::runtime_error(text), m_number(number), m_detail(std::move(detail)) {}

    bool hasNumber() const { return m_number.has_value(); }
    // The error number; 0 when there is none.
    int number() const { return m_number.value_or(0); }
    const std::string& detail() const { return m_detail; }

private:
    std::optional<int> m_number;
    std::string m_detail;
};

// An error whose text is the system's own text for the user.
class UserError : public Error {
public:
    using Error::Error;
};

}  // namespace sa
