#include "erpfiles/ZubIdxBDE.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "bde/BdeEngine.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubUtil.h"

namespace {

std::string upper(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

ZubIdxBDE::ZubIdxBDE(ZubDatBDE* dataTable, const char* indexName, const char* keyDescription,
                     short keyLength)
    : ZubIdx(indexName, keyLength), m_description(upper(keyDescription)), m_data(dataTable) {
    m_tipoDrv = dataTable ? dataTable->GetTipoDrv() : 0;
    m_badKey = keyLength < 1 || keyLength > kMaxKey;
}

ZubIdxBDE::~ZubIdxBDE() = default;

short ZubIdxBDE::TipoFile() {
    return ZUB_KIND_IDX_BDE;
}

bool ZubIdxBDE::CreaArrCmposIdx() {
    std::size_t tab = m_description.find('\t');
    if (tab != std::string::npos)
        m_description.resize(tab);
    if (m_resolved)
        return true;
    m_positions.clear();
    m_numbers.clear();
    std::size_t at = 0;
    while (at <= m_description.size()) {
        std::size_t plus = m_description.find('+', at);
        std::string name =
            m_description.substr(at, plus == std::string::npos ? std::string::npos : plus - at);
        if (name == "NUM_REG") {
            m_positions.push_back(-2);
            m_numbers.push_back(1);
        } else {
            for (short i = 0; i < m_data->GetNumCampos(); ++i)
                if (::strcasecmp(m_data->GetCampos()[i].nombre, name.c_str()) == 0) {
                    m_positions.push_back(i);
                    m_numbers.push_back(m_data->GetColumna(i));
                    break;
                }
        }
        if (plus == std::string::npos)
            break;
        at = plus + 1;
    }
    m_resolved = !m_positions.empty();
    return m_resolved;
}

bool ZubIdxBDE::BuscaNomIdx() {
    bool opened = false;
    if (!m_data->IsOpen()) {
        if (m_data->Abre() != 0)
            return false;
        opened = true;
    }
    bool found = false;
    if (CreaArrCmposIdx() && m_data->GetHandle()) {
        // NUM_REG is the data table's column 1.
        std::vector<int> wanted;
        for (std::size_t i = 0; i < m_numbers.size(); ++i)
            wanted.push_back(m_positions[i] == -2 ? 1 : m_numbers[i]);
        for (const auto& index : m_data->GetHandle()->indexes())
            if (index.fields == wanted) {
                m_indexName = index.name;
                found = true;
                break;
            }
    }
    if (opened)
        m_data->Cierra(0);
    return found;
}

bool ZubIdxBDE::AddIndex() {
    std::string name = m_name ? m_name : "";
    std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    char company[8];
    std::snprintf(company, sizeof company, "%02d", BaseLib::num_emp);
    if (name.find(company) == std::string::npos)
        name += company;
    std::size_t point = name.find('.');
    if (point != std::string::npos)
        name[point] = '_';
    if (m_data->Abre() != 0)
        return false;
    const bool found = BuscaNomIdx();
    if (found)
        return true;
    std::vector<int> fields;
    for (std::size_t i = 0; i < m_numbers.size(); ++i)
        fields.push_back(m_positions[i] == -2 ? 1 : m_numbers[i]);
    m_data->Cierra(0);
    if (fields.empty() || std::find(fields.begin(), fields.end(), -1) != fields.end())
        return false;
    // Paradox's secondary indexes are never unique: the key check of Alta keeps the
    // keys of a unique index apart.
    short result = sa::bde::addIndex(m_data->GetDBHandle(), m_data->GetTableName(),
                                     {name, fields, false, false});
    m_resolved = false;
    return result == 0 || result == sa::bde::kIndexExists;
}

short ZubIdxBDE::Abre() {
    if (m_badKey) {
        report(ZUB_ERR_DESCRIPTION, 48);
        return 1;
    }
    if (!m_data || !m_data->Restaura())
        return 1;
    m_open = CreaArrCmposIdx() && BuscaNomIdx();
    if (!m_open) {
        report(ZUB_ERR_OPEN_MISSING, 48);
        return 1;
    }
    m_status = 0;
    return 0;
}

short ZubIdxBDE::Abre(int mode) {
    if ((mode & ZUB_MODE_CREATE) == ZUB_MODE_CREATE)
        return Crea(mode);
    return Abre();
}

short ZubIdxBDE::Crea(int) {
    if (m_badKey) {
        report(ZUB_ERR_DESCRIPTION, 48);
        return 1;
    }
    return AddIndex() ? 0 : 1;
}

short ZubIdxBDE::Borra() {
    if (BuscaNomIdx())
        sa::bde::deleteIndex(m_data->GetDBHandle(), m_data->GetTableName(), m_indexName);
    return 0;
}

short ZubIdxBDE::Renombra(const char*) {
    return 0;
}

bool ZubIdxBDE::Reserva(unsigned, short, unsigned char) {
    return false;
}

bool ZubIdxBDE::Restaura() {
    if (m_badKey)
        return Abre() == 0;
    if (m_data && m_data->IsSQL())
        return true;
    if (m_open && m_data->IsOpen())
        return true;
    return Abre() == 0;
}

short ZubIdxBDE::Cierra(short) {
    if (m_open) {
        m_open = false;
        m_resolved = false;
        m_data->Cierra(0);
    }
    return 0;
}

bool ZubIdxBDE::ExisteArchivo() {
    return m_data && m_data->ExisteArchivo() && BuscaNomIdx();
}

short ZubIdxBDE::Reindexa() {
    return m_data && sa::bde::rebuildIndexes(m_data->GetDBHandle(), m_data->GetTableName()) == 0;
}

short ZubIdxBDE::RestructuraIdx(char* description) {
    m_description = upper(description);
    m_indexName.clear();
    m_resolved = false;
    return AddIndex() && CreaArrCmposIdx() && BuscaNomIdx();
}

unsigned ZubIdxBDE::RetReg() {
    return m_data ? static_cast<unsigned>(m_data->CurrentRecord()) : static_cast<unsigned>(-1);
}

void ZubIdxBDE::GrabaStatus() {
    if (m_status == 0)
        std::memcpy(m_savedKey, m_cveText, sizeof m_savedKey);
}

short ZubIdxBDE::RestPos() {
    unsigned record = 0;
    bool found = Busca(m_savedKey, &record, 0);
    m_status = found || record != 0 || m_savedKey[0] == 0 ? 0 : 1;
    return m_status;
}

bool ZubIdxBDE::switchIndex(bool keepCurrent) {
    sa::bde::Cursor* cursor = m_data->GetHandle();
    if (cursor == nullptr)
        return false;
    if (m_data->IsSQL())
        return true;
    return cursor->switchToIndex(m_indexName, keepCurrent && cursor->hasCurrent()) == 0;
}

bool ZubIdxBDE::CopiaClave() {
    if (!m_resolved || m_badKey)
        return false;
    std::memset(m_entry, 0, static_cast<std::size_t>(m_longCve) + 1);
    std::string key;
    for (std::size_t k = 0; k < m_positions.size(); ++k) {
        const short pos = m_positions[k];
        if (pos == -2) {
            std::uint32_t n = static_cast<std::uint32_t>(m_data->GetNumReg(1));
            for (int shift = 24; shift >= 0; shift -= 8)
                key += static_cast<char>((n >> shift) & 0xFF);
            continue;
        }
        const short length = m_data->GetCampos()[pos].longitud;
        const short type = m_data->GetTipoCampo(pos);
        std::vector<char> field(static_cast<std::size_t>(length) + 1, 0);
        if (m_data->LeeCampo(field.data(), pos) != 0)
            return false;
        std::string bytes(field.data(), static_cast<std::size_t>(length));
        if (type == 3 && length >= 3)
            bytes = {bytes[2], bytes[1], bytes[0]};
        else if (type == 5 || type == 7 || type == 35 || type == 36)
            bytes = std::string(bytes.rbegin(), bytes.rend());
        key += bytes;
    }
    key.resize(static_cast<std::size_t>(m_longCve), '\0');
    std::memcpy(m_entry, key.data(), key.size());
    m_entry[m_longCve] = 0;
    std::memset(m_cveText, 0, sizeof m_cveText);
    std::memcpy(m_cveText, key.data(), ::strnlen(key.data(), key.size()));
    return true;
}

bool ZubIdxBDE::ArmaLlave(const char* key) {
    sa::bde::Cursor* cursor = m_data->GetHandle();
    if (cursor == nullptr)
        return false;
    cursor->clearRecord();
    std::size_t at = 0;
    for (std::size_t k = 0; k < m_positions.size(); ++k) {
        const short pos = m_positions[k];
        if (pos == -2) {
            std::uint32_t n = 0;
            for (int b = 0; b < 4; ++b)
                n = (n << 8) | static_cast<unsigned char>(key[at + static_cast<std::size_t>(b)]);
            at += 4;
            if (!m_data->PutNumReg(n))
                return false;
            continue;
        }
        const short length = m_data->GetCampos()[pos].longitud;
        const short type = m_data->GetTipoCampo(pos);
        std::vector<char> field(static_cast<std::size_t>(length) + 1, 0);
        std::memcpy(field.data(), key + at, static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length);
        if (type == 3 && length >= 3) {
            std::swap(field[0], field[2]);
            if (!FechaValida(reinterpret_cast<const fech*>(field.data()))) {
                field[0] = 1;
                field[1] = 1;
                field[2] = 30;
            }
        } else if (type == 5 || type == 7 || type == 35 || type == 36) {
            std::reverse(field.begin(), field.begin() + length);
        } else if (type == 1 || type == 2) {
            bool allNul = true, allFF = true;
            for (short b = 0; b < length; ++b) {
                allNul = allNul && field[static_cast<size_t>(b)] == 0;
                allFF = allFF && static_cast<unsigned char>(field[static_cast<size_t>(b)]) == 0xFF;
            }
            if (allNul || allFF) {
                const bool high =
                    static_cast<unsigned char>(field[static_cast<size_t>(length - 1)]) == 0xFF;
                std::memset(field.data(), high ? 'z' : ' ', static_cast<std::size_t>(length));
            }
        }
        if (m_data->EscCampo(field.data(), pos) != 0)
            return false;
    }
    return true;
}

bool ZubIdxBDE::Mueve(unsigned* record, short direction) {
    if (direction != 0 && direction != 1)
        return false;
    if (!Restaura())
        return false;
    if (!switchIndex(true) && !switchIndex(false))
        return false;
    short result;
    if (*record != 0)
        result = direction == 1 ? m_data->Next() : m_data->Prior();
    else
        result = direction == 1 ? m_data->First() : m_data->Last();
    if (result != 0)
        return false;
    *record = static_cast<unsigned>(m_data->GetNumReg(1));
    m_data->SetCurrentRecord(static_cast<int>(*record));
    return CopiaClave();
}

bool ZubIdxBDE::Busca(const char* key, unsigned* record, unsigned char exact) {
    if (!Restaura())
        return false;
    std::vector<char> searched(static_cast<std::size_t>(m_longCve) + 1, 0);
    std::memcpy(searched.data(), key, ::strnlen(key, static_cast<std::size_t>(m_longCve)));
    std::memcpy(searched.data(), key, static_cast<std::size_t>(m_longCve));
    if (EsBlancos(searched.data(), m_longCve) || EsNulos(searched.data(), m_longCve)) {
        *record = 0;
        return Mueve(record, 1) &&
               std::memcmp(m_entry, searched.data(), static_cast<std::size_t>(m_longCve)) == 0;
    }
    m_data->LimpiaFinal();
    if (!switchIndex(false) || !ArmaLlave(searched.data()))
        return false;
    sa::bde::Cursor* cursor = m_data->GetHandle();
    *record = 0;
    if (exact) {
        // Only the row of that very key is read.
        if (cursor->findKey(static_cast<int>(m_positions.size())) == 0)
            *record = static_cast<unsigned>(m_data->GetNumReg(1));
    } else {
        cursor->setToKey(static_cast<int>(m_positions.size()), true);
        if (m_data->Next() == 0)
            *record = static_cast<unsigned>(m_data->GetNumReg(1));
    }
    m_data->SetCurrentRecord(static_cast<int>(*record));
    if (*record == 0) {
        std::memset(m_cveText, 0, sizeof m_cveText);
        return false;
    }
    CopiaClave();
    return std::memcmp(m_entry, searched.data(), static_cast<std::size_t>(m_longCve)) == 0;
}

bool ZubIdxBDE::partial(const char* key, unsigned* record, short fields, bool first) {
    if (!Restaura())
        return false;
    short length = 0;
    for (short k = 0; k < fields; ++k)
        length = static_cast<short>(
            length + (m_positions[static_cast<size_t>(k)] == -2
                          ? 4
                          : m_data->GetCampos()[m_positions[static_cast<size_t>(k)]].longitud));
    std::vector<char> searched(static_cast<std::size_t>(m_longCve) + 1,
                               first ? '\0' : static_cast<char>(0xFF));
    std::memcpy(searched.data(), key, static_cast<std::size_t>(std::min(length, m_longCve)));
    m_data->LimpiaFinal();
    if (!switchIndex(false) || !ArmaLlave(searched.data()))
        return false;
    sa::bde::Cursor* cursor = m_data->GetHandle();
    short result;
    if (first) {
        cursor->setToKey(fields, true);
        result = m_data->Next();
    } else {
        cursor->setToKey(fields, false);
        result = m_data->Prior();
    }
    *record = result == 0 ? static_cast<unsigned>(m_data->GetNumReg(1)) : 0;
    m_data->SetCurrentRecord(static_cast<int>(*record));
    if (*record == 0)
        return false;
    CopiaClave();
    return std::memcmp(m_entry, key, static_cast<std::size_t>(length)) == 0;
}

bool ZubIdxBDE::BuscaPrimeraParcial(const char* key, unsigned* record, short fields) {
    if (!Restaura())
        return false;
    if (fields <= 0) {
        *record = 0;
        return Mueve(record, 1);
    }
    if (fields >= static_cast<short>(m_positions.size()))
        return Busca(key, record, 0);
    return partial(key, record, fields, true);
}

bool ZubIdxBDE::BuscaUltimaParcial(const char* key, unsigned* record, short fields) {
    if (!Restaura())
        return false;
    if (fields <= 0) {
        *record = 0;
        return Mueve(record, 0);
    }
    if (fields >= static_cast<short>(m_positions.size())) {
        if (Busca(key, record, 0))
            return true;
        return Mueve(record, 0);
    }
    return partial(key, record, fields, false);
}

bool ZubIdxBDE::Alta(const char* key, unsigned record) {
    unsigned found = record;
    return !Busca(key, &found, 0);
}

bool ZubIdxBDE::Baja(const char* key, unsigned record) {
    if (!Restaura())
        return false;
    return m_data->Baja(key, record);
}

short ZubIdxBDEDup::TipoFile() {
    return ZUB_KIND_IDX_BDE_DUP;
}

bool ZubIdxBDEDup::Alta(const char*, unsigned) {
    return true;
}
