/*
 * Builds font and brush descriptions from small numeric style, size and type codes. The five stock
 * brushes are static and shared between holders, while each font and each coloured brush is
 * allocated for its own holder. The type code and the stock flag together decide what a brush
 * holder's destructor frees.
 */
#include "erpfiles/ZubGdi.h"

#include <cstring>

namespace {

constexpr int kPixelsPerInch = 96;

unsigned long rgb(unsigned r, unsigned g, unsigned b) {
    return r | (g << 8) | (b << 16);
}

ZubBrushDesc g_lightGray{rgb(192, 192, 192), true};
ZubBrushDesc g_gray{rgb(128, 128, 128), true};
ZubBrushDesc g_darkGray{rgb(64, 64, 64), true};
ZubBrushDesc g_black{rgb(0, 0, 0), true};
ZubBrushDesc g_white{rgb(255, 255, 255), true};

}  // namespace

ZubFnt::ZubFnt(unsigned short style, short size)
    : m_font(new ZubFontDesc{}), m_style(style), m_size(size) {
    std::strcpy(m_font->face, "Arial");
    // Integer division drops the fraction: size 12 gives -16, size 10 gives -13.
    m_font->height = -size * kPixelsPerInch / 72;
    m_font->weight = (style == 1 || style == 4 || style == 5) ? 200 : 400;
    if (style == 4) {
        m_font->escapement = 2700;
        m_font->orientation = 2700;
    }
}

ZubFnt::~ZubFnt() {
    delete m_font;
}

bool ZubFnt::operator==(const ZubFnt& other) const {
    return m_style == other.m_style && m_size == other.m_size;
}

ZubBrsh::ZubBrsh(unsigned short type) : m_brush(nullptr), m_type(type) {
    static const unsigned long solid[] = {rgb(255, 0, 0),     rgb(0, 255, 0),    rgb(0, 0, 255),
                                          rgb(255, 255, 0),   rgb(255, 0, 255),  rgb(0, 255, 255),
                                          rgb(255, 255, 192), rgb(192, 255, 255)};
    switch (type) {
        case 1:
            m_brush = &g_lightGray;
            break;
        case 2:
            m_brush = &g_gray;
            break;
        case 3:
            m_brush = &g_darkGray;
            break;
        case 5:
            m_brush = &g_black;
            break;
        default:
            // Types 6 to 13 pick entries 0 to 7 of the table; 0, 4 and anything above 13 end as
            // stock white, recorded as type 4.
            if (type >= 6 && type <= 13) {
                m_brush = new ZubBrushDesc{solid[type - 6], false};
            } else {
                m_brush = &g_white;
                m_type = 4;
            }
            break;
    }
}

ZubBrsh::ZubBrsh(unsigned short type, unsigned long colour) : m_brush(&g_white), m_type(4) {
    // Types up to 13 ignore the colour and stay stock white.
    if (type > 13) {
        m_brush = new ZubBrushDesc{colour, false};
        m_type = type;
    }
}

ZubBrsh::~ZubBrsh() {
    // Stock brushes are static objects, so they must not reach delete.
    if (m_type > 5 && m_brush != nullptr && !m_brush->stock)
        delete m_brush;
}
