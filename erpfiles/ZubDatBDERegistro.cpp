// ZubDatBDE, record reading and writing: record n as the row whose NUM_REG is n,
// record 0 as the control row, each field converted between the record bytes and its
// column, deletion, the reservation of record 0 and the navigation the key indexes and
// the flat interface walk with.
#include "erpfiles/ZubDatBDE.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bde/BdeEngine.h"
#include "erpfiles/ArchControl.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/BdeCampos.h"
#include "erpfiles/ZubDatBDEInternal.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubUtil.h"

using namespace sa::erpfiles::bdetabla;

namespace {

bool g_lockNextRead = false;

}  // namespace

bool BloqueRegistroparaActualizacion(bool lock) {
    g_lockNextRead = lock;
    return g_lockNextRead;
}

void ZubDatBDE::LiberaRegistro() {
    if (m_table && m_table->hasCurrent())
        m_table->unlockRecord();
}

int ZubDatBDE::GetNumReg(char) {
    if (m_active == nullptr || m_numRegColumn < 1)
        return -1;
    sa::bde::Value value;
    if (m_active->getField(m_numRegColumn, value) != 0)
        return -1;
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return static_cast<int>(static_cast<std::uint32_t>(*n));
    // A number column (dBASE, Oracle) holds the record number as a float.
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(*d)));
    return 0;
}

bool ZubDatBDE::PutNumReg(unsigned record) {
    if (m_active == nullptr || m_numRegColumn < 1)
        return false;
    return m_active->putField(m_numRegColumn, std::int64_t{record}) == 0;
}

sa::erpfiles::BdeReglas ZubDatBDE::rules() const {
    return {m_tipoDrv, m_tableLevel, true};
}

short ZubDatBDE::GetTipoCampo(short i) const {
    return i >= 0 && i < m_numCampos ? m_campos[i].tipo : 0;
}

short ZubDatBDE::GetColumna(short i) const {
    return i >= 0 && i < static_cast<short>(m_columns.size()) ? m_columns[static_cast<size_t>(i)]
                                                              : -1;
}

unsigned char ZubDatBDE::LeeCampo(char* buffer, short i) {
    if (m_active == nullptr || i < 0 || i >= m_numCampos)
        return 1;
    return sa::erpfiles::bdeLeeCampo(*m_active, GetColumna(i), m_campos[i].tipo,
                                     m_campos[i].longitud, rules(), buffer)
               ? 0
               : 1;
}

unsigned char ZubDatBDE::EscCampo(char* buffer, short i) {
    if (m_active == nullptr || i < 0 || i >= m_numCampos)
        return 1;
    if (GetColumna(i) < 1) {
        if (IsSQL())
            return 0;
        reportCause(ZUB_ERR_FIELD);
        return 1;
    }
    short result = sa::erpfiles::bdeEscCampo(*m_active, GetColumna(i), m_campos[i].tipo,
                                             m_campos[i].longitud, rules(), buffer);
    return result == 0 ? 0 : 1;
}

unsigned char ZubDatBDE::Read() {
    if (m_record.empty() || m_active == nullptr)
        return 1;
    std::memset(m_record.data(), ' ', static_cast<std::size_t>(LongReg()));
    // The record's own bytes, where the table keeps them: a field whose column still
    // holds what those bytes were written as reads back as written (a NUL inside a
    // text, more decimals than a column keeps, another record shape under the same
    // layout); a column that another program changed since is read as it is now.
    std::string raw;
    sa::bde::Value kept;
    if (m_rawColumn > 0 && m_active->getField(m_rawColumn, kept) == 0)
        if (auto* bytes = std::get_if<std::string>(&kept))
            raw = std::move(*bytes);
    bool any = false;
    std::vector<char> field, written;
    for (short i = 0; i < m_numCampos; ++i) {
        const auto length = static_cast<std::size_t>(m_campos[i].longitud);
        const auto offset = static_cast<std::size_t>(m_offsets[static_cast<size_t>(i)]);
        field.assign(length + 1, 0);
        const bool read = LeeCampo(field.data(), i) == 0;
        const bool rawHolds = raw.size() >= offset + length;
        if (rawHolds && (!read || std::memcmp(raw.data() + offset, field.data(), length) == 0 ||
                         rawAgrees(raw.data() + offset, field.data(), i, written))) {
            std::memcpy(m_record.data() + offset, raw.data() + offset, length);
            any = true;
        } else if (read) {
            std::memcpy(m_record.data() + offset, field.data(), length);
            any = true;
        }
    }
    return any ? 0 : 1;
}

bool ZubDatBDE::rawAgrees(const char* bytes, const char* column, short i,
                          std::vector<char>& scratch) {
    // The field's bytes are put into the column in the record buffer alone (the table
    // is not touched), read back the way a read would, and the column's value is put
    // back.
    const short number = GetColumna(i);
    sa::bde::Value now;
    if (number < 1 || m_active->getField(number, now) != 0)
        return false;
    const auto length = static_cast<std::size_t>(m_campos[i].longitud);
    scratch.assign(length + 1, 0);
    std::memcpy(scratch.data(), bytes, length);
    m_active->putField(number, sa::bde::Value{});
    bool agrees = sa::erpfiles::bdeEscCampo(*m_active, number, m_campos[i].tipo,
                                            m_campos[i].longitud, rules(), scratch.data()) == 0;
    if (agrees) {
        scratch.assign(length + 1, 0);
        agrees = sa::erpfiles::bdeLeeCampo(*m_active, number, m_campos[i].tipo,
                                           m_campos[i].longitud, rules(), scratch.data()) &&
                 std::memcmp(scratch.data(), column, length) == 0;
    }
    m_active->restoreField(number, now);
    return agrees;
}

void ZubDatBDE::remember(unsigned record, const char* bytes) {
    // A full set gives up the copy used longest ago.
    if (m_images.size() >= kImages && m_images.find(record) == m_images.end())
        m_images.erase(std::min_element(
            m_images.begin(), m_images.end(),
            [](const auto& a, const auto& b) { return a.second.used < b.second.used; }));
    Image& image = m_images[record];
    image.bytes.assign(bytes, bytes + LongReg());
    image.used = ++m_imageClock;
}

unsigned char ZubDatBDE::Write(unsigned record, const std::vector<bool>* changed) {
    for (short i = 0; i < m_numCampos; ++i) {
        // A field this program did not change keeps what the row holds, even when that
        // reads back as these bytes only after a conversion (a text without the blanks
        // that pad it, a NULL, a time of day, more decimals than a record keeps).
        if (changed != nullptr && !(*changed)[static_cast<std::size_t>(i)])
            continue;
        std::vector<char> field(static_cast<std::size_t>(m_campos[i].longitud) + 1, 0);
        std::memcpy(field.data(), m_record.data() + m_offsets[static_cast<size_t>(i)],
                    static_cast<std::size_t>(m_campos[i].longitud));
        if (EscCampo(field.data(), i) != 0)
            return 1;
    }
    if (m_rawColumn > 0 &&
        m_active->putField(m_rawColumn,
                           std::string(m_record.data(), static_cast<std::size_t>(LongReg()))) != 0)
        return 1;
    m_current = static_cast<int>(record);
    return 0;
}

short ZubDatBDE::Lee(unsigned record, void* buffer, short, unsigned char reread) {
    if (!Restaura())
        return 1;
    if (record == 0) {
        if (!m_control)
            return 0;
        std::vector<char> control(static_cast<std::size_t>(LongReg()) + 1, 0);
        short result = m_control->Lee(control.data());
        if (result == 0)
            std::memcpy(buffer, control.data(), static_cast<std::size_t>(LongReg()));
        return result;
    }
    if (m_active == nullptr)
        return 1;
    // Only a Paradox table reads its row locked for a change.
    const bool lock = g_lockNextRead && m_tipoDrv == ZUB_DRV_PARADOX;
    if (static_cast<int>(record) == m_current && m_active->hasCurrent()) {
        m_active->reread();
        if (lock)
            m_active->lockRecord();
    } else {
        if (m_current == -1)
            m_status = 0;
        if (queryActive()) {
            // A query result is scanned for the record's number.
            short result = First();
            while (result == 0 && GetNumReg(1) != static_cast<int>(record))
                result = Next();
            if (result != 0) {
                std::memset(buffer, 0, static_cast<std::size_t>(LongReg()));
                return 1;
            }
        } else {
            if (!ActivaPrimario())
                return 1;
            m_active->clearRecord();
            if (!PutNumReg(record))
                return 1;
            (void)reread;
            if (m_active->findKey(1) != 0)
                return 1;
            if (lock && m_active->lockRecord() != 0)
                return 1;
        }
        m_current = static_cast<int>(record);
    }
    if (Read() != 0)
        return 1;
    std::memcpy(buffer, m_record.data(), static_cast<std::size_t>(LongReg()));
    remember(record, m_record.data());
    m_status = 0;
    return 0;
}

short ZubDatBDE::Esc(unsigned record, void* buffer, short, unsigned char isNew) {
    const bool query = queryActive();
    if (!Restaura())
        return 1;
    if (record == 0) {
        if (!m_control)
            return 0;
        std::vector<char> control(static_cast<std::size_t>(LongReg()) + 1, 0);
        std::memcpy(control.data(), buffer, static_cast<std::size_t>(LongReg()));
        return m_control->Esc(control.data());
    }
    if (m_table == nullptr)
        return 1;
    // The fields this program changed since it read (or last wrote) the record: only
    // they are written over a row that is there.
    std::vector<bool> changed(static_cast<std::size_t>(m_numCampos), true);
    if (auto image = m_images.find(record);
        image != m_images.end() &&
        image->second.bytes.size() == static_cast<std::size_t>(LongReg())) {
        for (short i = 0; i < m_numCampos; ++i) {
            const auto offset = static_cast<std::size_t>(m_offsets[static_cast<size_t>(i)]);
            changed[static_cast<std::size_t>(i)] =
                std::memcmp(static_cast<const char*>(buffer) + offset,
                            image->second.bytes.data() + offset,
                            static_cast<std::size_t>(m_campos[i].longitud)) != 0;
        }
    }
    std::memcpy(m_record.data(), buffer, static_cast<std::size_t>(LongReg()));
    // With a query result in the table's place, the write goes through the table's
    // own cursor; the fields the result lacks keep what the table holds.
    std::vector<bool> present(static_cast<std::size_t>(m_numCampos), true);
    if (query)
        for (short i = 0; i < m_numCampos; ++i)
            present[static_cast<std::size_t>(i)] = GetColumna(i) > 0;
    sa::bde::Cursor* saved = m_active;
    setActive(m_table.get());
    struct Back {
        ZubDatBDE& table;
        sa::bde::Cursor* saved;
        ~Back() { table.setActive(saved); }
    } back{*this, saved};
    bool found = !query && static_cast<int>(record) == m_current && m_active->hasCurrent();
    if (!found) {
        if (!ActivaPrimario())
            return 1;
        m_active->clearRecord();
        if (!PutNumReg(record))
            return 1;
        short result = isNew == 1 ? sa::bde::kRecordNotFound : m_active->findKey(1);
        if (result == sa::bde::kRecordNotFound) {
            // A new row: every field from the record, NUM_REG first.
            m_active->clearRecord();
            PutNumReg(record);
            if (Write(record) != 0)
                return 1;
            if (m_active->insert() != 0)
                return 1;
            remember(record, m_record.data());
            m_current = static_cast<int>(record);
            // A record written ends any run off the end: the status is the write's.
            m_status = 0;
            return 0;
        }
        if (result != 0)
            return 1;
        m_current = static_cast<int>(record);
        if (query && std::find(present.begin(), present.end(), false) != present.end()) {
            std::vector<char> written(m_record.begin(), m_record.begin() + LongReg());
            if (Read() != 0)
                return 1;
            for (short i = 0; i < m_numCampos; ++i)
                if (present[static_cast<std::size_t>(i)])
                    std::memcpy(m_record.data() + m_offsets[static_cast<size_t>(i)],
                                written.data() + m_offsets[static_cast<size_t>(i)],
                                static_cast<std::size_t>(m_campos[i].longitud));
        }
    }
    // A field is written only when its bytes also differ from what a read of the row
    // gives now: one whose column already reads as these bytes (a text without its
    // blanks, a NULL, a time of day, more decimals than a record keeps, whoever wrote
    // it) is never written back converted. Without a copy as read (the record never
    // read through this object, or its copy went) that is the only test.
    if (std::find(changed.begin(), changed.end(), true) != changed.end()) {
        if (found && m_active->reread() != 0)
            return 1;
        const std::vector<char> wanted(m_record.begin(), m_record.begin() + LongReg());
        if (Read() != 0)
            return 1;
        for (short i = 0; i < m_numCampos; ++i) {
            const auto offset = static_cast<std::size_t>(m_offsets[static_cast<size_t>(i)]);
            changed[static_cast<std::size_t>(i)] =
                changed[static_cast<std::size_t>(i)] &&
                std::memcmp(wanted.data() + offset, m_record.data() + offset,
                            static_cast<std::size_t>(m_campos[i].longitud)) != 0;
        }
        std::copy(wanted.begin(), wanted.end(), m_record.begin());
    }
    if (Write(record, &changed) != 0)
        return 1;
    if (m_active->modify() != 0)
        return 1;
    remember(record, static_cast<const char*>(buffer));
    if (g_lockNextRead)
        m_active->unlockRecord();
    m_status = 0;
    return 0;
}

bool ZubDatBDE::Baja(const char*, unsigned record) {
    if (!Restaura())
        return false;
    if (static_cast<int>(record) != m_current || !m_active->hasCurrent()) {
        if (!ActivaPrimario())
            return false;
        m_active->clearRecord();
        if (!PutNumReg(record) || m_active->findKey(1) != 0)
            return false;
    }
    if (m_active->remove() != 0)
        return false;
    m_images.erase(record);
    m_current = 0;
    return true;
}

bool ZubDatBDE::Reserva(unsigned record, short on, unsigned char flag) {
    if (record == 0 && m_control && Restaura())
        return m_control->Reserva(on, flag);
    return true;
}

short ZubDatBDE::First() {
    if (!Restaura())
        return kRestauraFailed;
    m_status = 0;
    m_active->setToBegin();
    short result = m_active->next();
    if (result == 0)
        m_current = GetNumReg(1);
    return result;
}

short ZubDatBDE::Last() {
    if (!Restaura())
        return kRestauraFailed;
    m_status = 0;
    m_active->setToEnd();
    short result = m_active->prior();
    if (result == 0)
        m_current = GetNumReg(1);
    return result;
}

short ZubDatBDE::Next() {
    if (m_status == 1) {
        m_status = 0;
        return First();
    }
    if (!Restaura())
        return kRestauraFailed;
    short result = m_active->next();
    if (result == 0)
        m_current = GetNumReg(1);
    else if (result == sa::bde::kEndOfTable) {
        m_current = -1;
        m_status = 1;
    }
    return result;
}

short ZubDatBDE::Prior() {
    if (m_status == 1) {
        m_status = 0;
        return Last();
    }
    if (!Restaura())
        return kRestauraFailed;
    short result = m_active->prior();
    if (result == 0)
        m_current = GetNumReg(1);
    else if (result == sa::bde::kBeginOfTable) {
        m_current = -1;
        m_status = 1;
    }
    return result;
}
