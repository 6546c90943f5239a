/*
 * Builds index keys by copying fields of a raw record one after another into the caller's buffer.
 * Each builder chains calls on a local Key, whose write position moves on with every field, so the
 * order of the calls is the order of the key. The caller's buffer must hold the whole key and one
 * byte more.
 */
#include "erplibshared/Llaves.h"

#include <cstring>

#include "erplibshared/VaroLib.h"

namespace {

// Lays the key out field by field.
class Key {
public:
    Key(char* out, const void* record) : m_out(out), m_record(static_cast<const char*>(record)) {}
    Key& text(int offset, int length) {
        std::memcpy(m_out + m_at, m_record + offset, static_cast<std::size_t>(length));
        m_at += length;
        return *this;
    }
    // 15 March 2024, held as 15, 3, 124, goes out as 124, 3, 15.
    Key& date(int offset) {
        m_out[m_at++] = m_record[offset + 2];
        m_out[m_at++] = m_record[offset + 1];
        m_out[m_at++] = m_record[offset];
        return *this;
    }
    // The shifts run 24, 16, 8, 0, so 258 becomes the bytes 0, 0, 1, 2 whatever the machine's own
    // byte order.
    Key& number(unsigned value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            m_out[m_at++] = static_cast<char>((value >> shift) & 0xFF);
        return *this;
    }
    char* end() {
        m_out[m_at] = 0;
        return m_out;
    }

private:
    char* m_out;
    const char* m_record;
    int m_at = 0;
};

}  // namespace

char* llave_fact(char* out, short, const void* record) {
    return Key(out, record).text(1, 1).text(2, 7).end();
}

char* llave_comp(char* out, short, const void* record) {
    return Key(out, record).text(1, 1).text(3, 7).end();
}

char* llave_5(char* out, short, const void* record) {
    return Key(out, record).text(0, 5).end();
}

char* llave_16(char* out, short, const void* record) {
    return Key(out, record).text(0, 16).end();
}

char* llave_fact_fecha(char* out, const void* header) {
    return Key(out, header).text(1, 1).date(28).text(2, 7).end();
}

char* llave_comp_fecha(char* out, const void* header) {
    return Key(out, header).text(1, 1).date(32).text(3, 7).end();
}

// The form is chosen from the parameter byte at each call, so it follows the parameters loaded at
// that moment. By document the key takes 5 + 9 + 1 + 1 = 16 bytes, by date 5 + 3 + 1 + 1 = 10, and
// the last two fields change places between the forms.
char* llave_cuen(char* out, const void* movement, short receivables) {
    const int byDocument = receivables ? VARO_PARM_CXC_DOCTO : VARO_PARM_CXP_DOCTO;
    Key key(out, movement);
    if (VaroLib::parm[byDocument] == 'S')
        return key.text(0, 5).text(23, 9).text(6, 1).text(79, 1).end();
    return key.text(0, 5).date(40).text(79, 1).text(6, 1).end();
}

char* llave_minv(char* out, unsigned record, const void* movement) {
    return Key(out, movement).text(0, 16).text(71, 1).date(32).number(record).text(16, 1).end();
}
