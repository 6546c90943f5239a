/*
 * Runs the `factura` command as a chain of checks, each stopping the run with its own message.
 * Arguments are checked first, then the document number is brought to its seven-character form,
 * then the order is looked up in the sales headers, and invoiceOrder is called last. Wrong use
 * answers 2 before any company file is opened; refusals and exceptions answer 1.
 */
#include "erpfixture/ErpCommand.h"

#include "erpfixture/ErpFixture.h"
#include "erpfixture/SalesDocuments.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

namespace sa::erpfixture {
namespace {

const char* const kUso = "uso: erpfixture factura CARPETA_ERP DOCUMENTO [--empresa N]\n";

bool esNumero(const std::string& texto, int& valor) {
    // Three digits at most keep std::stoi from overflowing; the range 1 to 99 is left to the
    // caller.
    if (texto.empty() || texto.size() > 3)
        return false;
    for (const char c : texto)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    valor = std::stoi(texto);
    return true;
}

}  // namespace

std::string documentNumber(const std::string& texto) {
    if (texto.empty() || texto.size() > 7)
        return {};
    if (texto.find(' ') != std::string::npos)
        return texto;
    std::size_t letras = 0;
    while (letras < texto.size() && std::isalpha(static_cast<unsigned char>(texto[letras])))
        ++letras;
    if (letras == texto.size())
        return {};
    for (std::size_t i = letras; i < texto.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(texto[i])))
            return {};
    // "W1" becomes "W", five blanks and "1"; "12" becomes five blanks and "12". The length check
    // at the top keeps the blank count from going negative.
    return texto.substr(0, letras) + std::string(7 - texto.size(), ' ') + texto.substr(letras);
}

int runCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    if (arguments.size() < 3 || arguments[0] != "factura") {
        err << kUso;
        return 2;
    }
    int empresa = 1;
    // Options are read as name and value pairs, so a last "--empresa" without a value is wrong
    // use; when repeated, the last one counts.
    for (std::size_t i = 3; i < arguments.size(); i += 2) {
        if (arguments[i] != "--empresa" || i + 1 >= arguments.size() ||
            !esNumero(arguments[i + 1], empresa) || empresa < 1 || empresa > 99) {
            err << kUso;
            return 2;
        }
    }
    const std::string documento = documentNumber(arguments[2]);
    if (documento.empty()) {
        err << "Documento mal escrito: " << arguments[2]
            << " (como lo muestra la tienda: \"W     1\", o \"W1\")\n";
        return 1;
    }
    // "datos", two digits and the terminator fill the eight bytes exactly, which holds because
    // empresa is at most 99.
    char datos[8];
    std::snprintf(datos, sizeof datos, "datos%02d", empresa);
    const std::filesystem::path carpeta = arguments[1];
    const std::time_t ahora = std::time(nullptr);
    std::tm hoy{};
    localtime_r(&ahora, &hoy);
    try {
        // An order is invoiced once: the one that names a following document already
        // is refused, as the ERP would not invoice it again.
        bool existe = false;
        std::string siguiente;
        // The scan only looks: the callback edits no header and answers false for each one,
        // copying out what is needed afterwards.
        changeSalesHeaders(carpeta / datos, empresa, [&](char* h) {
            if (h[1] == 'P' && std::memcmp(h + 2, documento.data(), 7) == 0) {
                existe = true;
                siguiente.assign(h + kDocSiguiente, 8);
            }
            return false;
        });
        if (!existe) {
            err << "La empresa " << empresa << " no tiene el pedido \"" << documento << "\"\n";
            return 1;
        }
        // A blank or zero first byte means no following document. Indexing is valid here because a
        // found order has filled all eight characters.
        if (siguiente[0] != ' ' && siguiente[0] != '\0') {
            err << "El pedido \"" << documento << "\" ya pasó al documento \"" << siguiente
                << "\"\n";
            return 1;
        }
        // The 0 means no payment is recorded. tm_mon counts from 0 and tm_year from 1900, hence
        // the additions.
        const int factura = invoiceOrder({carpeta, carpeta / datos, empresa}, documento, 0,
                                         hoy.tm_mday, hoy.tm_mon + 1, hoy.tm_year + 1900);
        out << "factura " << factura << "\n";
        return 0;
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return 1;
    }
}

}  // namespace sa::erpfixture
