#pragma once
// Number and text helpers of the ERP libraries.
//
// Texts are fixed-width Windows-1252 fields; a justified text is written back into the
// caller's text as `width` characters and a zero byte (the text holds width + 1 bytes).
// Trimming takes away blanks on both sides; what does not fit the width keeps its
// first characters. A company's name record (the company file) keeps its 60-character
// name at offset 3 with '@' in place of the blanks that pad it.

#include "erplibshared/ErpLibSharedApi.h"

// value rounded to the nearest multiple of unit (1.0, 0.01, 0.00001), halves away from
// zero; a unit not above 0 leaves the value. For a power of ten the value counts as the
// shortest decimal that reads back as it (2.675 is a half, 2.4999999 is not) and the
// answer is the double nearest to the rounded decimal.
ERPLIBSHARED_API double g_redo(double value, double unit);
// The double that the float's shortest decimal form reads as (0.1f gives 0.1).
ERPLIBSHARED_API double g_ftod(float value);
// Justifies a key or reference in width: a text of digits right-aligned unless numbers
// is 0, any other text right-aligned when others is 2, else left-aligned.
ERPLIBSHARED_API char* JustCad(char* text, short width, short numbers, short others);
// Right-aligns the text in width (document numbers).
ERPLIBSHARED_API char* g_justifica(char* text, short width);
// direction -1: the name of a company's name record with blanks for its '@'; 1: the
// blanks that pad the name made '@'.
ERPLIBSHARED_API void arroba(char* record, short direction);
