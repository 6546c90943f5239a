#include "erpfiles/ZubFlat.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <strings.h>

#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubExcep.h"
#include "erpfiles/ZubExcepBDE.h"
#include "erpfiles/ZubFil.h"
#include "erpfiles/ZubUtil.h"
#include "win/Cp1252.h"

namespace {

// The kinds below this one are the ERP's own files.
constexpr short kFirstEngineKind = 3;

// An error raised in the middle of an operation may have left the object holding the
// reservation it took for that operation (an open that checks the control record
// does so under record 0's): the object is closed, which lets go of every lock it
// holds, and its next operation opens it again. The manager's cause stays as the
// error left it.
void letGo(ZubFil* object) noexcept {
    if (object == nullptr || object->GetReservas() == 0)
        return;
    ZubMngFil& manager = ZubMngFil::Instance();
    const short cause = manager.GetCause();
    try {
        object->Cierra(ZUB_ST_ERROR);
    } catch (...) {
        // The close reported too; the locks went with the object's share of the file.
    }
    manager.SetCause(cause);
}

// The last error a call caught or refused with: its cause code and its text
// (Windows-1252).
struct LastError {
    short cause = 0;
    std::string text;
};

LastError& lastError() {
    static LastError error;
    return error;
}

// The error table's text of a cause: its operation and cause texts.
std::string tableText(short cause) {
    char* operation = nullptr;
    char* causeText = nullptr;
    CargaStrError(ZUB_ERROR_TABLE, cause, &operation, &causeText);
    std::string text = std::string(operation ? operation : "") + (causeText ? causeText : "");
    ZubFarFree(operation);
    ZubFarFree(causeText);
    return text;
}

void remember(short cause, std::string text) {
    lastError() = {cause, std::move(text)};
}

// Runs an operation on object; what it raises becomes the failure value, and the
// error its cause and text.
template <typename R, typename F>
R guarded(ZubFil* object, R failure, F&& operation) noexcept {
    lastError() = LastError{};
    try {
        return operation();
    } catch (const EDatabaseError& error) {
        // The raised text is UTF-8; a C caller gets the ERP's Windows-1252.
        remember(static_cast<short>(error.number() != 0 ? error.number()
                                                        : ZubMngFil::Instance().GetCause()),
                 sa::win::cp1252::fromUtf8(error.what()).bytes);
        letGo(object);
        return failure;
    } catch (const std::exception& error) {
        remember(ZUB_ERR_UNKNOWN, sa::win::cp1252::fromUtf8(error.what()).bytes);
        letGo(object);
        return failure;
    } catch (...) {
        remember(ZUB_ERR_UNKNOWN, tableText(ZUB_ERR_UNKNOWN));
        letGo(object);
        return failure;
    }
}

// A call refused before any object worked: the cause is kept with the table's text.
void refuse(short cause) {
    ZubMngFil::Instance().SetCause(cause);
    remember(cause, tableText(cause));
}

bool mentionsMask(const char* keyDescription) {
    return keyDescription != nullptr && ::strcasestr(keyDescription, "mascara") != nullptr;
}

// The record number of the row a move of the table reached; 0 when it failed.
template <typename F>
uint32_t rowAfter(ZubFil* table, F&& move) {
    auto* engine = dynamic_cast<ZubDatBDE*>(table);
    if (engine == nullptr)
        return 0;
    return guarded<uint32_t>(table, 0, [&]() -> uint32_t {
        if (move(*engine) != 0)
            return 0;
        const int record = engine->CurrentRecord();
        return record > 0 ? static_cast<uint32_t>(record) : 0;
    });
}

}  // namespace

extern "C" {

ZubFil* NewZubDat(const char* name, const char* controlName, int16_t recordLength, int16_t kind,
                  int16_t id1, int16_t id2, const char* module) {
    return guarded<ZubFil*>(nullptr, nullptr, [&]() -> ZubFil* {
        if (BaseLib::dllArchSys == nullptr && module != nullptr)
            BaseLib::dllArchSys = ZubStrDup(module);
        if (kind < kFirstEngineKind)
            return new ZubDatExcep(name, recordLength);
        // Paradox and dBASE folders and the servers' aliases.
        return new ZubDatBDEExcep(name, controlName, kind, recordLength, id1, id2);
    });
}

ZubFil* NewZubIdx(ZubFil* data, const char* name, const char* keyDescription, int16_t keyLength) {
    return guarded<ZubFil*>(nullptr, nullptr, [&]() -> ZubFil* {
        if (data == nullptr)
            return nullptr;
        const short kind = data->GetTipoDrv();
        if (kind < kFirstEngineKind)
            return new ZubIdxExcep(name, keyLength);
        // A key of the engine's index must fit the current entry with its NUL.
        if (!mentionsMask(keyDescription) && (keyLength < 1 || keyLength > ZubIdxBDE::kMaxKey)) {
            refuse(ZUB_ERR_DESCRIPTION);
            return nullptr;
        }
        if (mentionsMask(keyDescription))
            return new ZubIdxMascBDEExcep(name, kind, keyLength, 0);
        auto* table = dynamic_cast<ZubDatBDE*>(data);
        if (table == nullptr)
            return nullptr;
        return new ZubIdxBDEExcep(table, name, keyDescription, keyLength);
    });
}

int32_t DelZubFil(ZubFil** object) {
    if (object == nullptr || *object == nullptr)
        return 1;
    ZubFil* doomed = *object;
    *object = nullptr;
    // Closed first, so that what the close would report is reported while the object
    // still exists; the destructor lets go of whatever a failed close left.
    try {
        doomed->Cierra(0);
    } catch (...) {
    }
    delete doomed;
    return 1;
}

int32_t LeeZubDat(ZubFil* data, int16_t record, void* buffer) {
    if (data == nullptr || buffer == nullptr || record < 0)
        return 0;
    return guarded<int32_t>(data, 0, [&] {
        return data->Lee(static_cast<unsigned>(record), buffer, 1, 0) == 0 ? 1 : 0;
    });
}

uint8_t MueveZubIdx(ZubFil* index, uint32_t* record, int16_t direction) {
    if (index == nullptr || record == nullptr)
        return 0;
    return guarded<uint8_t>(index, 0, [&] {
        unsigned reached = *record;
        const bool moved = index->Mueve(&reached, direction);
        *record = reached;
        return moved ? 1 : 0;
    });
}

uint8_t BuscaZubIdx(ZubFil* index, const char* key, uint32_t* record) {
    if (index == nullptr || key == nullptr || record == nullptr)
        return 0;
    // A search that fails finds no record.
    *record = 0;
    return guarded<uint8_t>(index, 0, [&] {
        unsigned found = 0;
        const bool hit = index->Busca(key, &found, 0);
        *record = found;
        return hit ? 1 : 0;
    });
}

void DameClaveZubIdx(ZubFil* index, void* out) {
    if (index == nullptr || out == nullptr)
        return;
    short length = 0;
    if (auto* unique = dynamic_cast<ZubIdxExcep*>(index))
        length = unique->LongCve();
    else if (auto* duplicates = dynamic_cast<ZubIdxDupExcep*>(index))
        length = duplicates->LongCve();
    else if (auto* engine = dynamic_cast<ZubIdxBDEExcep*>(index))
        length = engine->LongCve();
    else if (auto* engineDuplicates = dynamic_cast<ZubIdxBDEDupExcep*>(index))
        length = engineDuplicates->LongCve();
    else if (auto* mask = dynamic_cast<ZubIdxMascBDEExcep*>(index))
        length = mask->LongCve();
    // No key text is longer than the current entry, whatever length the object was
    // declared with.
    length = std::min<short>(length, ZubIdxBDE::kMaxKey + 1);
    const char* key = index->RetCve();
    if (key != nullptr && length > 0)
        std::memcpy(out, key, static_cast<std::size_t>(length));
}

uint32_t RegAntSig(ZubFil* table, int16_t direction) {
    return rowAfter(table, [&](ZubDatBDE& t) { return direction == 1 ? t.Next() : t.Prior(); });
}

uint32_t Primero(ZubFil* table) {
    return rowAfter(table, [](ZubDatBDE& t) { return t.First(); });
}

uint32_t Ultimo(ZubFil* table) {
    return rowAfter(table, [](ZubDatBDE& t) { return t.Last(); });
}

void InicializaBDE(void) {
    guarded<int>(nullptr, 0, [] {
        BaseLib::InicializaBDE();
        return 0;
    });
}

void DescargaBDE(void) {
    ZubFarFree(BaseLib::dllArchSys);
    BaseLib::dllArchSys = nullptr;
    // Stopping the engine closes every file; a close of this interface's objects that
    // fails raises, which ends here.
    guarded<int>(nullptr, 0, [] {
        BaseLib::DescargaBDE();
        // The open databases go too, unless a table object still uses one.
        ZubMngFil& manager = ZubMngFil::Instance();
        bool used = false;
        for (short i = 0; i < manager.Count(); ++i)
            used = used || dynamic_cast<ZubDatBDE*>(manager.Item(i)) != nullptr;
        if (!used)
            ZubCierraBasesDatos();
        return 0;
    });
}

int16_t ZubUltimoError(void) {
    return lastError().cause;
}

int32_t ZubTextoError(char* out, int32_t size) {
    const std::string& text = lastError().text;
    if (out != nullptr && size > 0) {
        const std::size_t room = static_cast<std::size_t>(size) - 1;
        const std::size_t copied = std::min(room, text.size());
        std::memcpy(out, text.data(), copied);
        out[copied] = 0;
    }
    return static_cast<int32_t>(text.size());
}

char* SetSubdir(const char* directory) {
    if (BaseLib::subdir == nullptr && directory != nullptr)
        BaseLib::subdir = ZubStrDup(directory);
    return BaseLib::subdir;
}

}  // extern "C"
