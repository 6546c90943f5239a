#pragma once
// The two drawing-object holders of the ERP libraries: a font and a brush.
//
// There is no window system's drawing here, so a handle is the description of the
// object (face, height, weight and angle of a font; the colour of a brush), which is
// what a printer or screen layer needs to make the real one. A font's height is
// -size * 96 / 72 (points at the screen's 96 pixels per inch). Stock brushes are
// shared descriptions that are never freed; the holder frees what it made.

#include "erpfiles/ErpFilesApi.h"

struct ERPFILES_API ZubFontDesc {
    char face[32];
    int height;       // negative: the character height in pixels
    int weight;       // 200 extra-light, 400 normal
    int escapement;   // tenths of a degree
    int orientation;  // tenths of a degree
};
using ZubHFont = ZubFontDesc*;

struct ERPFILES_API ZubBrushDesc {
    unsigned long colour;  // 0x00BBGGRR
    bool stock;
};
using ZubHBrush = ZubBrushDesc*;

class ERPFILES_API ZubFnt {
public:
    ZubFnt(unsigned short style, short size);
    ~ZubFnt();
    ZubFnt(const ZubFnt&) = delete;
    ZubFnt& operator=(const ZubFnt&) = delete;
    bool operator==(const ZubFnt& other) const;

    ZubHFont GethFnt() const { return m_font; }
    void SethFnt(ZubHFont font) { m_font = font; }
    unsigned short GetFont() const { return m_style; }
    void SetFont(unsigned short style) { m_style = style; }
    short GetSize() const { return m_size; }
    void SetSize(short size) { m_size = size; }

private:
    ZubHFont m_font;
    unsigned short m_style;
    short m_size;
};

class ERPFILES_API ZubBrsh {
public:
    explicit ZubBrsh(unsigned short type);
    ZubBrsh(unsigned short type, unsigned long colour);
    ~ZubBrsh();
    ZubBrsh(const ZubBrsh&) = delete;
    ZubBrsh& operator=(const ZubBrsh&) = delete;
    bool operator==(const ZubBrsh& other) const { return m_brush == other.m_brush; }

    ZubHBrush GethBr() const { return m_brush; }
    void SethBr(ZubHBrush brush) { m_brush = brush; }
    unsigned short GetBrush() const { return m_type; }
    void SetBrush(unsigned short type) { m_type = type; }

private:
    ZubHBrush m_brush;
    unsigned short m_type;
};
