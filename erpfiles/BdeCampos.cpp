#include "erpfiles/BdeCampos.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "bde/BdeEngine.h"
#include "erpfiles/BaseLib.h"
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

bool bdeTieneColumna(short type) {
    return isText(type) || isDouble(type) || (type >= 3 && type <= 8) || type == 35 || type == 36 ||
           type == 37 || type == 40;
}

bool bdeColumna(const char* name, short t, short length, bool capMemo, sa::bde::FieldDesc& column) {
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
        if (capMemo && column.size >= 240)
            column.size = 240;
    } else if (!isText(t))
        return false;
    return true;
}

bool bdeLeeCampo(sa::bde::Cursor& cursor, short column, short type, short length, short kind,
                 char* buffer) {
    if (column < 1)
        return false;
    sa::bde::Value value;
    if ((type >= 4 && type <= 8) || type == 35 || type == 36) {
        std::memset(buffer, 0, static_cast<std::size_t>(length));
        if (cursor.getField(column, value) != 0)
            return false;
        if (type == 8) {
            float f = static_cast<float>(doubleOf(value));
            std::memcpy(buffer, &f, 4);
            return true;
        }
        std::int64_t n = integerOf(value);
        int bytes = (type == 4 || type == 6) ? 1 : (type == 5 || type == 7) ? 2 : 4;
        std::memcpy(buffer, &n, static_cast<std::size_t>(bytes));
        return true;
    }
    if (isDouble(type)) {
        if (cursor.getField(column, value) != 0)
            return false;
        double d = doubleOf(value);
        std::memcpy(buffer, &d, 8);
        return true;
    }
    if (type == 3 || type == 40) {
        std::memset(buffer, 0, type == 3 ? 3 : 7);
        if (cursor.getField(column, value) != 0)
            return true;
        const auto* stamp = std::get_if<sa::bde::Timestamp>(&value);
        if (stamp == nullptr)
            return true;
        unsigned char scratch[9] = {};
        std::memcpy(scratch, &stamp->value, 8);
        unsigned char date[8] = {};
        FechaBDEToFechaZub(reinterpret_cast<fech*>(date), scratch, kind, type == 40 ? 1 : 0);
        std::memcpy(buffer, date, type == 3 ? 3 : 7);
        return true;
    }
    if (type == 37) {
        if (cursor.getField(column, value) != 0)
            return false;
        const auto* bytes = std::get_if<std::string>(&value);
        std::size_t size = bytes ? std::min(bytes->size(), static_cast<std::size_t>(length)) : 0;
        if (size > 0)
            std::memcpy(buffer, bytes->data(), size);
        return true;
    }
    if (!isText(type))
        return false;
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

short bdeEscCampo(sa::bde::Cursor& cursor, short column, short type, short length, short kind,
                  char* value) {
    if (isText(type)) {
        std::size_t size = ::strnlen(value, static_cast<std::size_t>(length));
        return cursor.putField(column, std::string(value, size));
    }
    if (type == 3 || type == 40) {
        const auto* date = reinterpret_cast<const fech*>(value);
        if (!FechaValida(date))
            return cursor.putField(column, sa::bde::Value{});
        unsigned char scratch[9] = {};
        FechaZubToFechaBDE(scratch, date, kind, type == 40 ? 1 : 0);
        double stamp = 0;
        std::memcpy(&stamp, scratch, 8);
        return cursor.putField(column, sa::bde::Timestamp{stamp});
    }
    switch (type) {
        case 4:
            return cursor.putField(column, std::int64_t{static_cast<unsigned char>(value[0])});
        case 6:
            return cursor.putField(column, std::int64_t{static_cast<signed char>(value[0])});
        case 5:
        case 7: {
            std::int16_t n = 0;
            std::memcpy(&n, value, 2);
            return cursor.putField(column, std::int64_t{n});
        }
        case 35:
        case 36: {
            std::int32_t n = 0;
            std::memcpy(&n, value, 4);
            return cursor.putField(column, std::int64_t{n});
        }
        case 8: {
            float f = 0;
            std::memcpy(&f, value, 4);
            double d = f;
            u_redo(-8, 3, &d);
            return cursor.putField(column, d);
        }
        case 37: {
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
        std::memcpy(value, &d, 8);
        return cursor.putField(column, d);
    }
    return -1;
}

}  // namespace sa::erpfiles
