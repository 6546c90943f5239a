#include "erpfiles/ZubActualiza.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include <strings.h>

#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubDatBDE.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubIdx.h"
#include "erpfiles/ZubUtil.h"

namespace {

// Texts in Windows-1252, as the boxes take them.
constexpr const char* kCaption = "Actualizaci\xF3n de archivos";
constexpr const char* kNoMemory = "No hay memoria para actualizar datos";
constexpr const char* kChanged = "Datos previamente modificados, intente de nuevo";
constexpr const char* kAccess = "Error al acceder a la informaci\xF3n, intente de nuevo";
// The key follows the text.
constexpr const char* kKeyChanged = "Por actualizaci\xF3n en red la clave cambi\xF3 a : %s";
constexpr const char* kFailed = "Los datos no pueden ser %s";

// The banking product numbers within two digits and keeps typed keys unique itself.
bool isBankingSystem() {
    return ::strncasecmp(BaseLib::nomSistema, "Vuk", 3) == 0;
}

// True when the key's keyLength characters are digits and blanks and there are 1 to 8.
bool isNumericKey(const char* key, short keyLength) {
    if (key == nullptr || keyLength < 1 || keyLength > 8)
        return false;
    for (short i = 0; i < keyLength; ++i) {
        char c = key[i];
        if (c != ' ' && (c < '0' || c > '9'))
            return false;
    }
    return true;
}

bool acceptsDuplicates(ZubIdx* index) {
    short kind = index->TipoFile();
    return kind == ZUB_KIND_IDX_DUP || kind == ZUB_KIND_IDX_BDE_DUP ||
           kind == ZUB_KIND_IDX_DUP_EXCEP || kind == ZUB_KIND_IDX_BDE_DUP_EXCEP;
}

// The indexes that are the engine table's own (the flat interface's kinds too): their
// key is the row's, so the row is their entry.
bool isEngineIndex(ZubIdx* index) {
    short kind = index->TipoFile();
    return kind == ZUB_KIND_IDX_BDE || kind == ZUB_KIND_IDX_BDE_DUP ||
           kind == ZUB_KIND_IDX_BDE_EXCEP || kind == ZUB_KIND_IDX_BDE_DUP_EXCEP;
}

// One call: the reservation of record 0 is taken at the start and let go on every way
// out; the outcome says what was done, or why not.
class Update {
public:
    Update(ZubDat* data, ZubIdx* index, unsigned record, char* recordData, char* key,
           short keyLength, short operation, short numbering, const char* oldImage)
        : m_data(data),
          m_index(index),
          m_record(record),
          m_recordData(recordData),
          m_key(key),
          m_keyLength(keyLength),
          m_operation(operation),
          m_numbering(numbering),
          m_oldImage(oldImage) {}

    ZubActResultado run();

private:
    bool checkOldImage();
    bool insert();
    bool remove();
    bool modify();
    bool fail(ZubActCausa cause) {
        m_cause = cause;
        return false;
    }

    ZubDat* m_data;
    ZubIdx* m_index;
    unsigned m_record;
    char* m_recordData;
    char* m_key;
    short m_keyLength;
    short m_operation;
    short m_numbering;
    const char* m_oldImage;
    unsigned m_new = 0;
    bool m_keyChanged = false;
    // A Paradox modify reads its record locked until it writes it.
    bool m_lockedForUpdate = false;
    ZubActCausa m_cause = ZubActCausa::Hecho;
};

ZubActResultado Update::run() {
    if (m_data == nullptr)
        return {0, ZubActCausa::SinReserva, false};
    if (!m_data->Reserva(0, 1, 0))
        return {0, ZubActCausa::SinReserva, false};
    bool done = true;
    if (m_operation != ZUB_ACT_ALTA && m_oldImage != nullptr)
        done = checkOldImage();
    if (done) {
        switch (m_operation) {
            case ZUB_ACT_ALTA:
                done = insert();
                break;
            case ZUB_ACT_BAJA:
            case ZUB_ACT_BAJA_BLANCOS:
                done = remove();
                break;
            case ZUB_ACT_MODIFICA:
                done = modify();
                break;
            default:
                break;
        }
    }
    if (m_lockedForUpdate) {
        // The lock-for-update ends with the call, written or not.
        BloqueRegistroparaActualizacion(false);
        if (auto* table = dynamic_cast<ZubDatBDE*>(m_data))
            table->LiberaRegistro();
    } else if (m_operation != ZUB_ACT_ALTA) {
        BloqueRegistroparaActualizacion(false);
    }
    m_data->Reserva(0, 0, 0);
    if (!done)
        return {0, m_cause, false};
    return {m_record != 0 || m_operation != ZUB_ACT_ALTA ? m_record : m_new, ZubActCausa::Hecho,
            m_keyChanged};
}

bool Update::checkOldImage() {
    short length = m_data->LongReg();
    std::unique_ptr<char[]> stored(length > 0 ? new (std::nothrow) char[length] : nullptr);
    if (!stored)
        return fail(ZubActCausa::SinMemoria);
    // A Paradox table locks the record it reads for a change until it is written back;
    // its read failures are access failures, not changes by another station.
    const bool paradox = m_operation == ZUB_ACT_MODIFICA && m_data->GetTipoDrv() == ZUB_DRV_PARADOX;
    if (paradox) {
        BloqueRegistroparaActualizacion(true);
        m_lockedForUpdate = true;
    }
    if (m_data->Lee(m_record, stored.get(), 1, 1) != 0)
        return fail(paradox ? ZubActCausa::SinAcceso : ZubActCausa::Modificado);
    if (std::memcmp(stored.get(), m_oldImage, static_cast<std::size_t>(length)) != 0) {
        if (paradox)
            m_data->Esc(m_record, stored.get(), 1, 0);
        return fail(ZubActCausa::Modificado);
    }
    return true;
}

bool Update::insert() {
    const short length = m_data->LongReg();
    // The control record is read into the work buffer, which must hold it whole.
    if (length < 8 || length > ZUB_ACT_MAX_REG || m_recordData == nullptr)
        return fail(ZubActCausa::NoLeido);
    char control[ZUB_ACT_MAX_REG];
    if (m_data->Lee(0, control, 1, 0) != 0)
        return fail(ZubActCausa::NoLeido);
    std::int32_t count = 0, lastKey = 0;
    std::memcpy(&count, control, 4);
    std::memcpy(&lastKey, control + 4, 4);
    if (count < 0)
        return fail(ZubActCausa::NoLeido);
    // The control record counts in int32: past its largest value no record can be
    // numbered.
    if (count == std::numeric_limits<std::int32_t>::max())
        return fail(ZubActCausa::NoEscrito);
    m_new = static_cast<unsigned>(count) + 1;

    const bool banking = isBankingSystem();
    bool numbered = m_numbering != 0 && !(banking && m_numbering == 2);
    if (banking && m_numbering == 1 && m_new > 99)
        return fail(ZubActCausa::LlaveRechazada);
    if (banking && m_numbering == 2) {
        unsigned found = 0;
        if (m_index == nullptr || m_key == nullptr || m_index->Busca(m_key, &found, 0))
            return fail(ZubActCausa::LlaveRechazada);
    }
    if (numbered) {
        if (m_keyLength < 1 || m_keyLength > ZUB_NUMTOA_SIZE - 1)
            return fail(ZubActCausa::LlaveRechazada);
        // The last key given is an int32 too; there is no key after its largest value.
        if (lastKey == std::numeric_limits<std::int32_t>::max())
            return fail(ZubActCausa::LlaveRechazada);
        std::int32_t next = lastKey + 1;
        char digits[ZUB_NUMTOA_SIZE];
        u_numtoa(ZUB_NUM_INT32, &next, digits);
        // A number wider than the key would be cut into another key.
        if (static_cast<short>(std::strlen(digits)) > m_keyLength)
            return fail(ZubActCausa::LlaveRechazada);
        char format[16], text[ZUB_NUMTOA_SIZE];
        std::snprintf(format, sizeof format, "%%%d.%ds", m_keyLength, m_keyLength);
        std::snprintf(text, sizeof text, format, digits);
        if (std::memcmp(text, m_recordData, static_cast<std::size_t>(m_keyLength)) != 0) {
            std::memcpy(m_recordData, text, static_cast<std::size_t>(m_keyLength));
            m_keyChanged = true;
        }
        if (m_key != nullptr)
            std::memcpy(m_key, text, static_cast<std::size_t>(m_keyLength));
        lastKey = next;
    }
    if (isNumericKey(m_key, m_keyLength)) {
        std::int32_t typed = 0;
        u_atonum(ZUB_NUM_INT32, m_key, &typed, m_keyLength);
        if (typed > lastKey)
            lastKey = typed;
    }
    char before[8];
    std::memcpy(before, control, 8);
    std::int32_t newCount = static_cast<std::int32_t>(m_new);
    std::memcpy(control, &newCount, 4);
    std::memcpy(control + 4, &lastKey, 4);

    bool indexed = m_index != nullptr && m_key != nullptr;
    if (indexed && isEngineIndex(m_index)) {
        // The engine's index only checks the key: the table's row carries it.
        if (!m_index->Alta(m_key, m_new))
            return fail(ZubActCausa::LlaveRechazada);
        indexed = false;
    }
    // The key goes in last, once the record is counted: a station that dies on the way
    // leaves at worst a record without its key, never a key that points at a record
    // number the next insert hands out again. So a unique index is asked first.
    unsigned found = 0;
    if (indexed && !acceptsDuplicates(m_index) && m_index->Busca(m_key, &found, 0))
        return fail(ZubActCausa::LlaveRechazada);
    if (m_data->Esc(m_new, m_recordData, 1, 1) != 0 || m_data->Esc(0, control, 1, 0) != 0)
        return fail(ZubActCausa::NoEscrito);
    if (!indexed || m_index->Alta(m_key, m_new))
        return true;
    // Without its key the record is not added: the count goes back.
    std::memcpy(control, before, 8);
    m_data->Esc(0, control, 1, 0);
    return fail(ZubActCausa::LlaveRechazada);
}

bool Update::remove() {
    if (m_recordData == nullptr)
        return fail(ZubActCausa::NoEscrito);
    if (m_operation == ZUB_ACT_BAJA_BLANCOS)
        std::memset(m_recordData, ' ', static_cast<std::size_t>(m_data->LongReg()));
    const bool indexed = m_index != nullptr && m_key != nullptr;
    if (indexed) {
        if (!m_index->Baja(m_key, m_record))
            return fail(ZubActCausa::LlaveNoBorrada);
        // Deleting the key of an engine index removes the table's row with it.
        if (isEngineIndex(m_index))
            return true;
    }
    if (m_data->Esc(m_record, m_recordData, 1, 0) == 0)
        return true;
    // The record keeps its data: it gets its key back.
    if (indexed)
        m_index->Alta(m_key, m_record);
    return fail(ZubActCausa::NoEscrito);
}

bool Update::modify() {
    if (m_recordData != nullptr && m_data->Esc(m_record, m_recordData, 1, 0) == 0)
        return true;
    return fail(ZubActCausa::NoEscrito);
}

void show(const std::string& text) {
    ZubMessageBox(text.c_str(), kCaption, MB_ICONWARNING, -1);
}

std::string failureText(short operation) {
    const char* what = operation == ZUB_ACT_ALTA       ? "registrados"
                       : operation == ZUB_ACT_MODIFICA ? "modificados"
                                                       : "eliminados";
    char text[80];
    std::snprintf(text, sizeof text, kFailed, what);
    return text;
}

}  // namespace

ZubActResultado ZubActualiza(ZubDat* data, ZubIdx* index, unsigned record, void* recordData,
                             char* key, short keyLength, short operation, short numbering,
                             void* oldImage) {
    Update update(data, index, record, static_cast<char*>(recordData), key, keyLength, operation,
                  numbering, static_cast<const char*>(oldImage));
    return update.run();
}

unsigned g_actualiza(ZubDat* data, ZubIdx* index, unsigned record, void* recordData, char* key,
                     short keyLength, short operation, short numbering, void* oldImage) {
    ZubActResultado outcome = ZubActualiza(data, index, record, recordData, key, keyLength,
                                           operation, numbering, oldImage);
    switch (outcome.causa) {
        case ZubActCausa::Hecho:
            if (outcome.llaveCambiada) {
                // The key is the record's first keyLength bytes.
                std::string text(kKeyChanged, std::strlen(kKeyChanged) - 2);
                text.append(static_cast<const char*>(recordData),
                            static_cast<std::size_t>(keyLength));
                show(text);
            }
            return outcome.registro;
        case ZubActCausa::SinMemoria:
            show(kNoMemory);
            return 0;
        case ZubActCausa::Modificado:
            show(kChanged);
            return 0;
        case ZubActCausa::SinAcceso:
            show(kAccess);
            return 0;
        default:
            show(failureText(operation));
            return 0;
    }
}
