/*
 * Opens, creates, reads and writes three kinds of flat file on top of ZubFil, whose seeks,
 * transfers and reservations do the file work. The outcome of a step travels in the inherited
 * m_status, 0 meaning success, and an open that fails its checks closes the file again with the
 * failing status. The record file also looks itself up in BaseLib's dictionary while it is
 * constructed, so that table must be loaded beforehand for the field layout to be found. The text
 * file keeps a read-ahead buffer between calls, which has to be dropped whenever the file position
 * or the handle changes.
 */
#include "erpfiles/ZubDat.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "erpfiles/BaseLib.h"
#include "erpfiles/ModuleResources.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubUtil.h"

namespace {

// The dictionary name of a file: the part after its folder, up to its last point.
std::string baseName(const char* name) {
    // The folder goes first, so that a point in a folder name cannot cut the text: "a.b/CLI" gives
    // "CLI", and "x/CLI.1.DAT" gives "CLI.1". A null name gives an empty text.
    std::string text = name ? name : "";
    std::size_t slash = text.find_last_of("/\\");
    if (slash != std::string::npos)
        text = text.substr(slash + 1);
    std::size_t point = text.find_last_of('.');
    if (point != std::string::npos)
        text.resize(point);
    return text;
}

constexpr int kTextBuffer = 255;
// The most bytes LeeSeguidos reads in one transfer.
constexpr long kOneTransfer = 1L << 20;

}  // namespace

// ---- ZubDat -----------------------------------------------------------------------------

ZubDat::ZubDat(const char* name, short recordLength) : ZubFil(name), m_longReg(recordLength) {
    // The first entry that matches ends the search, and the comparison is case-sensitive. The
    // result of the load is not looked at: a file without an entry or a readable description is
    // still constructed, with no fields.
    std::string base = baseName(name);
    for (short n = 0; n < BaseLib::TotArchs && BaseLib::arch_sys; ++n) {
        const DescArch& e = BaseLib::arch_sys[n];
        if (base == e.nombre && e.indiceDe == 0 && e.tipo < 3) {
            LoadFileDescription(e.recursos[2] == 2 ? e.recursos[3] : e.recursos[0]);
            break;
        }
    }
}

ZubDat::~ZubDat() {
    freeFields();
}

// Leaves the object with an empty layout, so it can be called again by a reload or by the
// destructor.
void ZubDat::freeFields() {
    for (short i = 0; i < m_numCampos; ++i)
        ZubFarFree(m_campos[i].nombre);
    delete[] m_campos;
    m_campos = nullptr;
    m_numCampos = 0;
}

short ZubDat::LongReg() {
    return m_longReg;
}
short ZubDat::TipoFile() {
    return ZUB_KIND_DAT;
}

// Parses into local lists and touches the members only once the whole resource has been read, so a
// false answer leaves the layout loaded before as it was.
bool ZubDat::LoadFileDescription(short resourceId) {
    if (resourceId == 0)
        return false;
    std::string module =
        BaseLib::dllArchSys ? std::string(BaseLib::dllArchSys) : BaseLib::NombreModulo();
    auto resource = sa::erpfiles::readModuleResource(module, resourceId);
    if (!resource)
        return false;
    sa::erpfiles::ResourceReader in(*resource);
    short layouts = 0;
    if (!in.int16(layouts) || layouts < 1)
        return false;
    std::vector<ZubCampo> fields;
    std::vector<std::string> names;
    for (short layout = 0; layout < layouts; ++layout) {
        short fieldCount = 0, unused = 0;
        std::string_view text;
        if (!in.text(text) || !in.text(text) || !in.int16(fieldCount) || fieldCount < 0)
            return false;
        for (int i = 0; i < 3; ++i)
            if (!in.int16(unused))
                return false;
        // Starting afresh for each layout is what makes the last one win.
        fields.clear();
        names.clear();
        for (short f = 0; f < fieldCount; ++f) {
            std::string_view name, second, third, skipped;
            ZubCampo field{};
            if (!in.text(name) || !in.text(second) || !in.text(third) || !in.int16(field.tipo) ||
                !in.int16(field.valor2) || !in.int16(field.longitud) || !in.bytes(5, skipped) ||
                !in.bytes(1, skipped))
                return false;
            // The one-byte read came last into the same view, so this is the skip byte and not the
            // first of the five unused ones.
            if (skipped[0] != 0)
                continue;
            std::string upper(name);
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            names.push_back(upper);
            fields.push_back(field);
        }
    }
    freeFields();
    m_campos = new ZubCampo[fields.size()];
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The copied entry has no name yet; it gets its own duplicate, which freeFields later
        // releases. Both lists were filled in step, so one index serves them.
        m_campos[i] = fields[i];
        m_campos[i].nombre = ZubStrDup(names[i].c_str());
    }
    m_numCampos = static_cast<short>(fields.size());
    return true;
}

// Answers the last value of a counted list whose count includes itself: a count of 4 is followed
// by three values and the third is returned. A missing or short resource, or a count below 2,
// gives 0.
short ZubDat::GetNoPlanoRes(short resourceId) {
    auto resource = sa::erpfiles::readModuleResource(BaseLib::NombreModulo(), resourceId);
    if (!resource)
        return 0;
    sa::erpfiles::ResourceReader in(*resource);
    short count = 0;
    if (!in.int16(count) || count < 2)
        return 0;
    short value = 0;
    for (short i = 0; i < count - 1; ++i)
        if (!in.int16(value))
            return 0;
    return value;
}

// With records of 512 bytes, 2048 of them make exactly 1048576 bytes and still go together, while
// 2049 go one by one. The limit also keeps the byte count within the int that the transfers take.
bool ZubDat::inOneTransfer(short count) {
    // Only this class's own Lee and Esc are the plain transfers at n * LongReg.
    return typeid(*this) == typeid(ZubDat) && count > 1 && m_longReg > 0 &&
           static_cast<long>(count) * m_longReg <= kOneTransfer;
}

short ZubDat::LeeSeguidos(unsigned first, void* buffer, short count) {
    char* bytes = static_cast<char*>(buffer);
    // One at a time, the loop stops at the first record that fails; those before it are already in
    // the buffer.
    if (!inOneTransfer(count)) {
        for (short i = 0; i < count; ++i)
            if (Lee(first + static_cast<unsigned>(i), bytes + static_cast<long>(i) * m_longReg, 1,
                    0) != 0)
                break;
        return m_status;
    }
    if (!Restaura())
        return m_status;
    if (Seek(first, 4, SEEK_SET) == -1)
        return m_status;
    readBytes(bytes, static_cast<int>(count) * m_longReg);
    return m_status;
}

short ZubDat::EscSeguidos(unsigned first, const void* buffer, short count) {
    const char* bytes = static_cast<const char*>(buffer);
    // A failure part way leaves the earlier records written; nothing is taken back.
    if (!inOneTransfer(count)) {
        for (short i = 0; i < count; ++i)
            if (Esc(first + static_cast<unsigned>(i),
                    const_cast<char*>(bytes + static_cast<long>(i) * m_longReg), 1, 0) != 0)
                break;
        return m_status;
    }
    if (!Restaura())
        return m_status;
    if (Seek(first, 4, SEEK_SET) == -1)
        return m_status;
    writeBytes(bytes, static_cast<int>(count) * m_longReg);
    return m_status;
}

short ZubDat::Abre() {
    return ZubFil::Abre();
}

short ZubDat::Abre(int mode) {
    ZubFil::Abre(mode);
    if (m_status != 0) {
        Cierra(m_status);
        return m_status;
    }
    if (m_longReg <= 0) {
        Cierra(1);
        return m_status;
    }
    std::vector<char> record(static_cast<std::size_t>(m_longReg));
    short status = 0;
    if (Reserva(0, 1, 0)) {
        status = Lee(0, record.data(), 1, 0);
        if (status == 0) {
            std::int32_t count = 0;
            // A record too short for the count leaves it at 0, and record 0 is then simply read a
            // second time. A count of 12 makes record 12 the one that must be readable.
            if (m_longReg >= 4)
                std::memcpy(&count, record.data(), 4);
            status = Lee(static_cast<unsigned>(count), record.data(), 1, 0);
        }
        Reserva(0, 0, 0);
    } else {
        status = m_status != 0 ? m_status : 1;
    }
    // The result of the reads was held in a local across the release, so whatever the release
    // leaves in m_status does not replace it.
    m_status = status;
    if (m_status != 0)
        Cierra(m_status);
    return m_status;
}

// Goes straight to ZubFil's open, because this class's own would look for a control record that a
// new file lacks. The zeroed record written here means no records and last key 0, which a later
// open accepts.
short ZubDat::Crea(int mode) {
    ZubFil::Abre(mode | ZUB_MODE_CREATE);
    if (m_status == 0) {
        std::vector<char> record(static_cast<std::size_t>(m_longReg > 0 ? m_longReg : 0), 0);
        if (m_longReg > 0)
            Esc(0, record.data(), 1, 0);
        else
            m_status = 1;
    }
    if (m_status != 0)
        Cierra(m_status);
    return m_status;
}

// ---- ZubDatTxt --------------------------------------------------------------------------

ZubDatTxt::ZubDatTxt(const char* name, short lineLength) : ZubFil(name), m_longLinea(lineLength) {}

ZubDatTxt::~ZubDatTxt() {
    delete[] m_buffer;
}

short ZubDatTxt::LongReg() {
    return m_longLinea;
}
short ZubDatTxt::TipoFile() {
    return ZUB_KIND_DAT_TXT;
}

short ZubDatTxt::Abre() {
    return ZubFil::Abre();
}

short ZubDatTxt::Abre(int mode) {
    ZubFil::Abre(mode);
    m_bufCount = 0;
    m_bufPos = 0;
    return m_status;
}

short ZubDatTxt::Crea(int mode) {
    return Abre(mode | ZUB_MODE_CREATE);
}

// The buffer goes with the handle; the next Lee allocates another.
short ZubDatTxt::Cierra(short status) {
    delete[] m_buffer;
    m_buffer = nullptr;
    m_bufCount = 0;
    m_bufPos = 0;
    return ZubFil::Cierra(status);
}

// The record number, count and lock are ignored: lines come in file order. A line that fills the
// buffer gets no terminating 0, and its remainder is the next call's line: with a length of 5,
// "ABCDEFGH" comes as "ABCDE" and then "FGH".
short ZubDatTxt::Lee(unsigned, void* buffer, short, unsigned char) {
    if (!Restaura())
        return m_status;
    if (m_buffer == nullptr)
        m_buffer = new char[kTextBuffer];
    char* out = static_cast<char*>(buffer);
    int stored = 0;
    while (stored < m_longLinea) {
        if (m_bufPos >= m_bufCount) {
            int err = 0;
            int got = readSome(m_buffer, kTextBuffer, err);
            if (got < 0) {
                m_bufCount = m_bufPos = 0;
                return report(err == EBADF ? ZUB_ERR_READ_HANDLE : ZUB_ERR_UNKNOWN, 0x802);
            }
            m_bufCount = static_cast<short>(got);
            m_bufPos = 0;
        }
        // Ctrl-Z is not stepped over, so further calls meet it again and keep answering 1 until a
        // seek or reopening drops the buffer.
        if (m_bufCount == 0 || m_buffer[m_bufPos] == 0x1A) {
            // The end of the text: a last line without its line break still counts.
            if (stored > 0) {
                out[stored] = 0;
                return m_status;
            }
            m_status = 1;
            return 1;
        }
        char c = m_buffer[m_bufPos++];
        if ((c & 0x7F) == 13) {
            out[stored] = 0;
            return m_status;
        }
        // Skipping the line feed here disposes of the one left after the previous line's carriage
        // return, even when it arrives in a new buffer load. A line feed alone does not end a
        // line.
        if ((c & 0x7F) == 10)
            continue;
        out[stored++] = c;
    }
    return m_status;
}

short ZubDatTxt::Esc(unsigned, void* buffer, short, unsigned char) {
    if (!Restaura())
        return m_status;
    if (!hasHandle()) {
        m_status = 1;
        return m_status;
    }
    // The line goes out with its CR LF from a copy: the caller's text is never written.
    std::string line(static_cast<const char*>(buffer));
    line += "\r\n";
    writeBytes(line.data(), static_cast<int>(line.size()));
    return m_status;
}

// Bytes read ahead belong to the old position and would otherwise be served as if they came from
// the new one.
long ZubDatTxt::Seek(unsigned record, short mode, int whence) {
    long position = ZubFil::Seek(record, mode, whence);
    m_bufCount = 0;
    m_bufPos = 0;
    return position;
}

// ---- ZubDatTxtZub -----------------------------------------------------------------------

ZubDatTxtZub::ZubDatTxtZub(const char* name, short recordLength)
    : ZubFil(name), m_longReg(recordLength) {}

ZubDatTxtZub::~ZubDatTxtZub() = default;

short ZubDatTxtZub::LongReg() {
    return m_longReg;
}
short ZubDatTxtZub::TipoFile() {
    return ZUB_KIND_DAT_TXT_ZUB;
}

short ZubDatTxtZub::Abre() {
    return ZubFil::Abre();
}

short ZubDatTxtZub::Abre(int mode) {
    ZubFil::Abre(mode);
    if (m_status != 0)
        return m_status;
    // A shorter record could not hold the five-character number copied below.
    if (m_longReg < 5) {
        Cierra(1);
        return m_status;
    }
    std::vector<char> record(static_cast<std::size_t>(m_longReg) + 1, 0);
    if (Lee(1, record.data(), 1, 0) == 0) {
        // The sixth byte stays 0 and ends the text for atoi: "00042" makes record 42 the one read.
        // Its contents are not used; only whether it can be read decides if the file stays open.
        char number[6] = {};
        std::memcpy(number, record.data(), 5);
        Lee(static_cast<unsigned>(std::atoi(number)), record.data(), 1, 0);
    }
    if (m_status != 0)
        Cierra(m_status);
    return m_status;
}
