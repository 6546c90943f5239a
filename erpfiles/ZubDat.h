#pragma once
// The ERP's own flat files: record files, text files and numbered text records.
//
// `ZubDat` (kind 1): fixed-length records; record n lies at n * length. Record 0 is
// the control record: its first int32 is the number of records in the file (the last
// record number given), its second int32 the last key given by automatic numbering;
// the rest of it is not used here. Every open checks the control record under the
// reservation of record 0 and reads the last record it names, so a file shorter than
// its control record says does not open. The field layout comes from the ERP
// program's field-description resource named by the file's dictionary entry:
// int16 count of layouts (one in practice; each replaces the one before); per layout
// the file name, a second text, int16 number of fields and three int16; per field its
// name, two more texts, int16 type code, int16 second value, int16 length, five unused
// bytes and a skip byte (fields whose skip byte is not 0 get no entry). Texts are
// 0-terminated; a resource cut short loads nothing.
//
// `ZubDatTxt` (kind 4): a text file read line by line through a 255-byte buffer (a
// carriage return ends a line, a line feed is skipped, both by their low seven bits;
// Ctrl-Z or the end of the file ends the text) and written by appending a line and
// CR LF. `ZubDatTxtZub` (kind 5): fixed-length text records numbered from 1, whose
// record 1 names the current record in its first five characters.

#include "erpfiles/ZubFil.h"

// One field of a record file's layout.
struct ERPFILES_API ZubCampo {
    char* nombre;    // upper case
    short tipo;      // type code
    short valor2;    // kept from the resource
    short longitud;  // length in the record
};

class ERPFILES_API ZubDat : public ZubFil {
public:
    ZubDat(const char* name, short recordLength);
    ~ZubDat() override;

    short LongReg() override;
    short TipoFile() override;
    short Abre() override;
    short Abre(int mode) override;
    short Crea(int mode) override;

    // Reads `count` consecutive records from record `first` into buffer (count times
    // LongReg bytes), as `count` calls of Lee would read them, with the same reports;
    // in one transfer when Lee is this class's own. The status is returned.
    short LeeSeguidos(unsigned first, void* buffer, short count);
    // Writes `count` consecutive records from record `first` out of buffer, as `count`
    // calls of Esc would write them, with the same reports; in one transfer when Esc
    // is this class's own. The status is returned.
    short EscSeguidos(unsigned first, const void* buffer, short count);

    bool LoadFileDescription(short resourceId);
    short GetNoPlanoRes(short resourceId);

    short GetNumCampos() const { return m_numCampos; }
    const ZubCampo* GetCampos() const { return m_campos; }

protected:
    void freeFields();
    // Whether `count` records go in one transfer (see LeeSeguidos).
    bool inOneTransfer(short count);

    short m_longReg;
    ZubCampo* m_campos = nullptr;
    short m_numCampos = 0;
};

class ERPFILES_API ZubDatTxt : public ZubFil {
public:
    ZubDatTxt(const char* name, short lineLength);
    ~ZubDatTxt() override;

    short LongReg() override;
    short TipoFile() override;
    short Abre() override;
    short Abre(int mode) override;
    short Crea(int mode) override;
    short Cierra(short status) override;
    // The next line into buffer (LongReg bytes): 0, or 1 at the end of the text.
    short Lee(unsigned record, void* buffer, short count, unsigned char lock) override;
    // Appends the 0-terminated text of buffer and CR LF.
    short Esc(unsigned record, void* buffer, short count, unsigned char flag) override;
    long Seek(unsigned record, short mode, int whence) override;

private:
    short m_longLinea;
    char* m_buffer = nullptr;
    short m_bufCount = 0;
    short m_bufPos = 0;
};

class ERPFILES_API ZubDatTxtZub : public ZubFil {
public:
    ZubDatTxtZub(const char* name, short recordLength);
    ~ZubDatTxtZub() override;

    short LongReg() override;
    short TipoFile() override;
    short Abre() override;
    short Abre(int mode) override;

private:
    short m_longReg;
};
