/*
 * Turns an operation-and-cause code into the texts of a resource table and delivers them as a
 * warning box or an exception. ZubMsgBoxError has CargaStrError scan the table and copy both
 * texts, converts them to UTF-8, then throws or goes on to showBox. ZubMessageBox sends a caller's
 * own texts through that same last step, a request to the host.
 */
#include "erpfiles/ZubErr.h"

#include <cstring>
#include <string>

#include "erpfiles/ErpFilesResources.h"
#include "erpfiles/ZubHost.h"
#include "erpfiles/ZubUtil.h"
#include "win/Cp1252.h"

namespace {

// Reads a 0-terminated text at `at`; false when the table ends before its terminator.
bool readText(std::string_view table, std::size_t& at, std::string_view& text) {
    std::size_t end = table.find('\0', at);
    if (end == std::string_view::npos)
        return false;
    text = table.substr(at, end - at);
    at = end + 1;
    return true;
}

int showBox(const std::string& textUtf8, const std::string& captionUtf8, unsigned short flags,
            ZubHwnd owner) {
    ZubHostRequest request{};
    request.kind = ZUB_HOST_BOX;
    request.text = textUtf8.c_str();
    request.caption = captionUtf8.c_str();
    request.flags = flags;
    request.owner = owner;
    return ZubHostAsk(request);
}

}  // namespace

void CargaStrError(short tableId, short code, char** operationText, char** causeText) {
    auto table = sa::erpfiles::ownResources().find(sa::pe::ResourceType::RcData, tableId);
    if (!table)
        return;
    std::string_view bytes = *table;
    std::size_t at = 0;
    while (at + 2 <= bytes.size()) {
        // Low byte first: bytes 04 27 give 0x2704. The unsigned casts keep a byte of 0x80 or more
        // from sign-extending over the other half.
        auto recordCode = static_cast<short>(static_cast<unsigned char>(bytes[at]) |
                                             (static_cast<unsigned char>(bytes[at + 1]) << 8));
        at += 2;
        if (recordCode == 0)
            return;
        std::string_view operation, cause;
        if (!readText(bytes, at, operation) || !readText(bytes, at, cause))
            return;
        // Both texts are read before this test, so skipping a record leaves at on the next
        // record's code.
        if (recordCode != code)
            continue;
        if (operationText && *operationText == nullptr)
            *operationText = ZubStrDup(std::string(operation).c_str());
        if (causeText && *causeText == nullptr)
            *causeText = ZubStrDup(std::string(cause).c_str());
        return;
    }
}

void ZubMsgBoxError(short tableId, short code, const char* fileName, unsigned char raise) {
    // Both start null because CargaStrError fills only null pointers, and a null left afterwards
    // means no text.
    char* operation = nullptr;
    char* cause = nullptr;
    CargaStrError(tableId, code, &operation, &cause);
    if (operation == nullptr || cause == nullptr) {
        ZubFarFree(operation);
        ZubFarFree(cause);
        return;
    }
    std::string message = sa::win::cp1252::toUtf8(operation);
    // The name is already UTF-8, so it joins after the conversion.
    if (fileName != nullptr)
        message += std::string(" ") + fileName;
    std::string caption = sa::win::cp1252::toUtf8(cause);
    // Freed before the throw, which would otherwise leak them; message and caption hold their own
    // copies.
    ZubFarFree(operation);
    ZubFarFree(cause);
    if (raise)
        throw EDatabaseError(message, static_cast<unsigned short>(code));
    showBox(message, caption, MB_ICONWARNING | MB_OK, -1);
}

int ZubMessageBox(const char* text, const char* caption, unsigned short flags, ZubHwnd owner) {
    return showBox(sa::win::cp1252::toUtf8(text ? text : ""),
                   sa::win::cp1252::toUtf8(caption ? caption : ""), flags, owner);
}
