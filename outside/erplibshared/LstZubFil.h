#pragma once
// The ERP's file list: the file objects of a program part, made by dictionary number.
//
// Files of the ERP's own kinds (dictionary kinds below 3) get the ERP's own objects:
// a data file is a `ZubDat` of the entry's record length, except a file whose
// dictionary name is a whole file name with its extension (the company file
// "empresaw.varo"), which is a `ZubDatTxtZub` of records numbered from 1; an index is a
// `ZubIdx`, or a `ZubIdxDup` when its entry accepts duplicate keys, on a file of its
// own. Files of the engine's kinds are left to `ZubLstZubFil`. Names are the
// dictionary's own naming (`ZubLstZubFil::IniNameArch`): the entry's folder, and for a
// file that the company settings never configure (kind 1) the ERP program's folder. Each
// object is made once; objects belong to the file manager (ZubFil.h), which keeps them
// after the list is gone.

#include "erpfiles/ZubLstZubFil.h"
#include "erplibshared/ErpLibSharedApi.h"

class ERPLIBSHARED_API LstZubFil : public ZubLstZubFil {
public:
    // fileNumbers: the dictionary numbers of the files, ended by 255.
    explicit LstZubFil(const short* fileNumbers);

    // Makes (or, with share, takes from other) and opens in `mode` the object of every
    // file in use, and lends them to other when sharing. True when every one is in the
    // list and open. The flag, and the text and number of the second form, are not
    // used by this list.
    bool ReadyArchs(ZubLstZubFil* other, unsigned char share, int mode, short flag) override;
    bool ReadyArchs(ZubLstZubFil* other, unsigned char share, int mode, short flag, char* text,
                    short number) override;
    void IniNameArch(char* name, unsigned short n) override;
    // The engine's tables are not served yet: the control-table name stays empty.
    void IniNameArch(char* name, char* controlName, unsigned short n) override;
    void CreaArchivos(short n) override;
    // True for the engine's kinds (Paradox and above).
    bool EsArchivoPlano(short n) override;
    void CreaArchNoPlanos(short n) override;
};
