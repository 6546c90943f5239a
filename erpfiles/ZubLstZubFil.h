#pragma once
// The file list of a program part: the file objects it works on, by dictionary number.
//
// A program part (ErpLink, ErpProc's costing) names the dictionary files it uses, and
// the list hands out their objects by file number. The list is sized from the
// dictionary (`BaseLib::TotArchs` when it is built) and holds, per file number, the
// object (null until made) and whether the part uses that file. Objects are made on
// demand by `CreaArchivos`: for an index entry its data file's object first (when
// missing), then the index on it; the index object is always made anew. The concrete
// list (`LstZubFil`, in the ERP's outside library) prepares and names its files and
// chooses between tables of the database engine and the ERP's own flat files.
//
// This class makes the engine's objects: a `ZubDatBDE` for a data file of an engine
// kind (Paradox, dBASE or a server's; its control table named by the list, or, when the
// list names none, the table's name and the kind's letter), a `ZubIdxBDE`
// (`ZubIdxBDEDup` for repeating keys) for an index on it, and a `ZubIdxMascBDE` for a
// mask index (a key on "MASCARA"). A kind below the engine's (the ERP's own files) is
// refused with 0x0904 ("Driver no soportado") and gets no object.
//
// Naming stays pure, so every concrete list says how it names its files, but the
// dictionary's own naming is defined here, where the dictionary lives, for a list to
// call as `ZubLstZubFil::IniNameArch`: file n on disk in the folder its entry names
// (the company's data folder when it names none), a file of a kind the settings never
// configure (kind 1) in the ERP program's folder, and no control-table name. A name
// that does not fit ZUB_MAX_PATH is empty.
//
// `CierraTodo` closes the objects of the files in use, to be reopened on next use.
// Destroying the list closes them; only for the production product ("Jat") are they
// destroyed with it. For any other system they stay in the file manager's list, closed,
// until ErpFiles is unloaded, so that another object on the same file can share them.
// Single-threaded, as the whole ERP stack.

#include <vector>

#include "erpfiles/ErpFilesApi.h"

class ZubFil;

class ERPFILES_API ZubLstZubFil {
public:
    // fileNumbers: the dictionary numbers of the files the part uses, ended by 255.
    explicit ZubLstZubFil(const short* fileNumbers);
    virtual ~ZubLstZubFil();
    ZubLstZubFil(const ZubLstZubFil&) = delete;
    ZubLstZubFil& operator=(const ZubLstZubFil&) = delete;

    // Prepares the files of the list (opens them): true when every listed object is in
    // the list at its number. The second form takes a text and a number more.
    virtual bool ReadyArchs(ZubLstZubFil* other, unsigned char share, int mode, short flag) = 0;
    virtual bool ReadyArchs(ZubLstZubFil* other, unsigned char share, int mode, short flag,
                            char* text, short number) = 0;
    // The name of file n; of a table and its control table. Each text holds ZUB_MAX_PATH
    // bytes (BaseLib.h), room for any path the dictionary builds. Pure, with the
    // dictionary's naming as their definition (see above).
    virtual void IniNameArch(char* name, unsigned short n) = 0;
    virtual void IniNameArch(char* name, char* controlName, unsigned short n) = 0;
    // Makes the object of entry n (and of its data file when n is an index).
    virtual void CreaArchivos(short n);
    // True when file n is a table of the database engine.
    virtual bool EsArchivoPlano(short n);
    // Makes the object of the ERP's own flat file n; nothing here.
    virtual void CreaArchNoPlanos(short n);

    void MeteLst(ZubFil* object, unsigned short n);
    ZubFil* SacaLst(unsigned short n);
    // True when the current record of file n lies inside its data file.
    bool BuscaReg(unsigned short n);
    // Closes every object in use; clears other's objects and marks when given.
    void CierraTodo(ZubLstZubFil* other);

    short Count() const { return m_count; }
    bool EnUso(unsigned short n) const { return n < m_count && m_enUso[n] == 1; }

protected:
    short m_count;
    std::vector<ZubFil*> m_objetos;
    std::vector<short> m_enUso;
};
