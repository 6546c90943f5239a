/*
 * Converts single fields between the raw bytes of a record and the values of an engine column,
 * with the numeric type code choosing the conversion. bdeColumna gives the column to create for a
 * field, bdeLeeCampo fills the record's bytes from the cursor, and bdeEscCampo puts them back. The
 * groups tested by isText and isDouble do not overlap each other or the codes tested one by one,
 * so a code belongs to one conversion. Reading and writing a table need the same BdeReglas,
 * because the date layout depends on its driver kind.
 */
#include "erpfiles/BdeCampos.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "bde/BdeEngine.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubFil.h"
#include "erpfiles/ZubUtil.h"

namespace sa::erpfiles {
namespace {

bool isText(short type) {
    return type == 1 || type == 2 || (type >= 15 && type <= 21) || type == 23 || type == 24 ||
           type == 31 || type == 33 || type == 34 || type == 39;
}

bool isDouble(short type) {
    return (type >= 9 && type <= 14) || type == 22 || type == 30 || type == 32;
}

// A double is cut toward zero, so -2.7 gives -2; a value that is neither number gives 0, which is
// how an empty column reads as zero.
std::int64_t integerOf(const sa::bde::Value& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<std::int64_t>(*d);
    return 0;
}

double doubleOf(const sa::bde::Value& value) {
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*i);
    return 0;
}

}  // namespace

BdePreguntaIndice::BdePreguntaIndice(int mode) {
    // The mode is captured by value because the handler runs after the constructor has returned.
    sa::bde::setInputHandler([mode](const std::string&) {
        ZubMessageBox("Falta archivo .MDX, regenere sus \xEDndices", "Error en Archivo", 0, 0);
        // Every bit of the exclusive mode must be present: with 0x8012, a mode of 0x0012 shares
        // two bits and still answers false.
        return (mode & ZUB_MODE_EXCLUSIVE) == ZUB_MODE_EXCLUSIVE;
    });
}

BdePreguntaIndice::~BdePreguntaIndice() {
    // This sets no handler rather than the earlier one, so the lifetimes of two of these objects
    // should not overlap.
    sa::bde::setInputHandler(nullptr);
}

bool bdeTieneColumna(short type) {
    return isText(type) || isDouble(type) || (type >= 3 && type <= 8) || type == 35 || type == 36 ||
           type == 37 || type == 40;
}

bool bdeColumna(const char* name, short t, short length, bool capMemo, sa::bde::FieldDesc& column) {
    // Text with the field's length is the starting point, so text codes need no branch below. The
    // column is overwritten even when the answer is false.
    column = {name ? name : "", sa::bde::FieldType::Text, length};
    if (t == 3 || t == 40)
        column.type = sa::bde::FieldType::Timestamp;
    else if (t >= 4 && t <= 7)
        column.type = sa::bde::FieldType::Int16;
    else if (t == 35 || t == 36)
        column.type = sa::bde::FieldType::Int32;
    else if (t == 8 || isDouble(t))
        column.type = sa::bde::FieldType::Float;
    else if (t == 37) {
        column.type = sa::bde::FieldType::Memo;
        // A memo of length 500 becomes 240 with capMemo and stays 500 without it.
        if (capMemo && column.size >= 240)
            column.size = 240;
    } else if (!isText(t))
        return false;
    return true;
}

bool bdeLeeCampo(sa::bde::Cursor& cursor, short column, short type, short length,
                 const BdeReglas& rules, char* buffer) {
    // Columns count from 1; a lower number leaves the buffer untouched.
    if (column < 1)
        return false;
    sa::bde::Value value;
    if ((type >= 4 && type <= 8) || type == 35 || type == 36) {
        // Clearing comes first, so a failed read leaves zeros, and so do bytes of the field beyond
        // those copied below.
        std::memset(buffer, 0, static_cast<std::size_t>(length));
        if (cursor.getField(column, value) != 0)
            return false;
        if (type == 8) {
            float f = static_cast<float>(doubleOf(value));
            std::memcpy(buffer, &f, 4);
            return true;
        }
        // A number column (dBASE, Oracle) gives a float, truncated; an integer column
        // the integer: either way its low bytes are the field.
        std::int64_t n = integerOf(value);
        // Copying the low bytes relies on a little-endian machine and drops what does not fit: 300
        // (0x012C) in a one-byte field leaves 0x2C, which is 44.
        int bytes = (type == 4 || type == 6) ? 1 : (type == 5 || type == 7) ? 2 : 4;
        std::memcpy(buffer, &n, static_cast<std::size_t>(bytes));
        return true;
    }
    if (isDouble(type)) {
        // Nothing is cleared here, so a failed read keeps the buffer's old eight bytes.
        if (cursor.getField(column, value) != 0)
            return false;
        double d = doubleOf(value);
        std::memcpy(buffer, &d, 8);
        return true;
    }
    if (type == 3 || type == 40) {
        // The field is zeroed first because the exits below still answer true: a column that
        // cannot be read, or holds no timestamp, counts as an all-zero date.
        std::memset(buffer, 0, type == 3 ? 3 : 7);
        if (cursor.getField(column, value) != 0)
            return true;
        const auto* stamp = std::get_if<sa::bde::Timestamp>(&value);
        if (stamp == nullptr)
            return true;
        const unsigned char withTime = type == 40 ? 1 : 0;
        unsigned char scratch[9] = {};
        // Only a dBASE date without time travels as a four-byte day number; a dBASE date-time
        // takes the other branch and hands over the eight-byte stamp.
        if (rules.kind == ZUB_DRV_DBASE && !withTime) {
            // dBASE's date alone: the engine's day number.
            std::int32_t day = 0, ms = 0;
            if (!sa::bde::decodeTimestamp(stamp->value, day, ms))
                return true;
            std::memcpy(scratch, &day, 4);
        } else {
            std::memcpy(scratch, &stamp->value, 8);
        }
        // The conversion goes through a local array so that just the 3 or 7 bytes of the field are
        // changed in the record.
        unsigned char date[8] = {};
        FechaBDEToFechaZub(reinterpret_cast<fech*>(date), scratch, rules.kind, withTime);
        std::memcpy(buffer, date, type == 3 ? 3 : 7);
        return true;
    }
    if (type == 37) {
        if (cursor.getField(column, value) != 0)
            return false;
        const auto* bytes = std::get_if<std::string>(&value);
        // A memo gets neither padding nor a closing zero: 10 bytes read into a field of 50 leave
        // the other 40 as they were.
        std::size_t size = bytes ? std::min(bytes->size(), static_cast<std::size_t>(length)) : 0;
        if (size > 0)
            std::memcpy(buffer, bytes->data(), size);
        return true;
    }
    if (!isText(type))
        return false;
    // The fill covers length + 1 bytes and the copy below at most length. "AB" in a text of 5
    // becomes "AB" and four blanks, with no closing zero; code 39 is filled with zeros instead.
    std::memset(buffer, type == 39 ? 0 : ' ', static_cast<std::size_t>(length) + 1);
    if (cursor.getField(column, value) != 0)
        return false;
    if (const auto* bytes = std::get_if<std::string>(&value)) {
        std::size_t size =
            ::strnlen(bytes->c_str(), std::min(bytes->size(), static_cast<std::size_t>(length)));
        std::memcpy(buffer, bytes->data(), size);
    }
    return true;
}

// The caller's bytes may change: an all-zero text can turn into blanks, and a double is replaced
// by its adjusted value.
short bdeEscCampo(sa::bde::Cursor& cursor, short column, short type, short length,
                  const BdeReglas& rules, char* value) {
    if (isText(type)) {
        // Oracle keeps no empty text: a field of zeros goes in as blanks.
        if (rules.oracleBlanks && rules.kind == ZUB_DRV_ORACLE && length > 0 &&
            std::all_of(value, value + length, [](char c) { return c == 0; }))
            std::memset(value, ' ', static_cast<std::size_t>(length));
        // The text ends at its first zero or at the field length; trailing blanks are kept and
        // sent.
        std::size_t size = ::strnlen(value, static_cast<std::size_t>(length));
        return cursor.putField(column, std::string(value, size));
    }
    if (type == 3 || type == 40) {
        const auto* date = reinterpret_cast<const fech*>(value);
        // An invalid date is put as a default Value, never as a timestamp.
        if (!FechaValida(date))
            return cursor.putField(column, sa::bde::Value{});
        const unsigned char withTime = type == 40 ? 1 : 0;
        unsigned char scratch[9] = {};
        FechaZubToFechaBDE(scratch, date, rules.kind, withTime);
        double stamp = 0;
        // The same test as in bdeLeeCampo decides how scratch is read: a four-byte day number,
        // encoded with zero milliseconds, or a complete eight-byte stamp.
        if (rules.kind == ZUB_DRV_DBASE && !withTime) {
            std::int32_t day = 0;
            std::memcpy(&day, scratch, 4);
            stamp = sa::bde::encodeTimestamp(day, 0);
        } else {
            std::memcpy(&stamp, scratch, 8);
        }
        return cursor.putField(column, sa::bde::Timestamp{stamp});
    }
    // An integer as the table keeps it: a number (float) or an integer.
    auto integer = [&](std::int64_t n, bool asFloat) {
        return asFloat ? cursor.putField(column, static_cast<double>(n))
                       : cursor.putField(column, n);
    };
    switch (type) {
        case 4:
            // The casts fix the sign whatever the platform's char is: byte 0xFF goes in as 255
            // here and as -1 for code 6.
            return integer(static_cast<unsigned char>(value[0]), rules.smallAsFloat());
        case 6:
            return integer(static_cast<signed char>(value[0]), rules.smallAsFloat());
        case 5: {
            std::uint16_t n = 0;
            std::memcpy(&n, value, 2);
            // A float column holds the unsigned value, 60000 for instance. A 16-bit column gets
            // the same bits as -5536, and bdeLeeCampo copies the low two bytes back, giving 60000
            // again.
            return rules.smallAsFloat() ? integer(n, true)
                                        : integer(static_cast<std::int16_t>(n), false);
        }
        case 7: {
            std::int16_t n = 0;
            std::memcpy(&n, value, 2);
            return integer(n, rules.smallAsFloat());
        }
        case 35: {
            std::uint32_t n = 0;
            std::memcpy(&n, value, 4);
            // As with code 5, but in 32 bits: 4000000000 is kept as a float, or as -294967296 in
            // an integer column.
            return rules.largeAsFloat() ? integer(n, true)
                                        : integer(static_cast<std::int32_t>(n), false);
        }
        case 36: {
            std::int32_t n = 0;
            std::memcpy(&n, value, 4);
            return integer(n, rules.largeAsFloat());
        }
        case 8: {
            float f = 0;
            std::memcpy(&f, value, 4);
            double d = f;
            u_redo(-8, 3, &d);
            return cursor.putField(column, d);
        }
        case 37: {
            // A memo shorter than its field is sent with its closing zero: "AB" in a field of 10
            // puts 3 bytes, while a full field puts its 10 bytes and no zero.
            std::size_t size = ::strnlen(value, static_cast<std::size_t>(length));
            return cursor.putField(
                column,
                std::string(value, size + (size < static_cast<std::size_t>(length) ? 1 : 0)));
        }
        default:
            break;
    }
    if (isDouble(type)) {
        double d = 0;
        std::memcpy(&d, value, 8);
        u_redo(-8, 3, &d);
        // The adjusted number also goes back into the record, so that record and column agree;
        // code 8 leaves its field alone.
        std::memcpy(value, &d, 8);
        return cursor.putField(column, d);
    }
    return -1;
}

}  // namespace sa::erpfiles
