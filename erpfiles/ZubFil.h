#pragma once
// File objects and the common file interface of the ERP's files.
//
// Every ERP file (the ERP's own record, text and B-tree index files, and tables of the
// database engine) is a `ZubFil` object of one kind. The one static file manager
// (`ZubMngFil`) lists every file object of the process; objects on the same file
// (same name, compared exactly) in compatible modes share one open OS file, and an
// object whose OS file was closed by another object, or by the manager to free a
// handle, finds itself in status 2 and reopens on its next record operation.
//
// Operations return an int16 status, 0 meaning done (1 error, 2 closed elsewhere,
// 3 changed by another object on the same index). A failure is one operation-and-cause
// code (ZubErr.h) kept by the manager and reported through `Error`, which shows the
// warning box (or raises, for kinds 10 to 16), sets status 1 and answers 2: give up.
//
// Files are read and written with POSIX I/O at a position that objects sharing a file
// share, one record length at a time; record n of a file of kind other than 5 lies at
// n * LongReg(). Stations on a network coordinate through byte-range locks: `Lock`
// takes one record's bytes without waiting, `Reserva` waits for them; reserving record
// 0 serialises the changes to a file. The locks are OFD locks of the shared OS file
// (FileDescriptor.h): read-write descriptors wherever the file allows, read locks on
// a descriptor that can only read; a wait ends only by getting the lock, and any error
// other than a conflict fails with its coded error. An OS file that carries a lock is
// never closed while an object still uses it: such an object is not closed to make
// room for another mode (the open is refused with 0x2805), and closing one of its
// sharers only detaches that sharer. The share modes of an open are enforced between
// processes too (0x2805 when refused). A rename never replaces an existing file.
//
// Every record operation first recovers the object (`Restaura`): status 2 reopens,
// status 3 reopens when needed and restores the position, and the operation that
// follows an error report starts afresh (with its file still open it goes on, without
// it the file is opened again). No operation ever works on an object without an open
// file or reports success without having done its work.
//
// Names are paths in UTF-8. Single-threaded, like the whole ERP stack: the manager and
// the shared current-entry buffer have no lock.

#include <memory>
#include <utility>
#include <vector>

#include "erpfiles/ErpFilesApi.h"

namespace sa::erpfiles {
class Descriptor;
}
struct DAT_FILTRO;  // the filter condition of the database engine's tables
class ZubFil;
class ZubMngFil;

// Open modes. Bits: 0x0000 read, 0x0001 write, 0x0002 read-write, 0x0010 deny all other
// opens, 0x0040 deny none, 0x0100 create, 0x0200 truncate, 0x8000 no text translation.
inline constexpr int ZUB_MODE_SHARED_RW = 32834;  // 0x8042, the default of every object
inline constexpr int ZUB_MODE_SHARED_RO = 32832;  // 0x8040
inline constexpr int ZUB_MODE_SHARED_WO = 32833;  // 0x8041
inline constexpr int ZUB_MODE_EXCLUSIVE = 32786;  // 0x8012
inline constexpr int ZUB_MODE_CREATE = 33538;     // 0x8302: create or truncate, read-write
inline constexpr int ZUB_MODE_CREATE_BITS = 0x0300;

// Kind codes of TipoFile.
inline constexpr short ZUB_KIND_FIL = 0;
inline constexpr short ZUB_KIND_DAT = 1;
inline constexpr short ZUB_KIND_IDX = 2;
inline constexpr short ZUB_KIND_IDX_DUP = 3;
inline constexpr short ZUB_KIND_DAT_TXT = 4;
inline constexpr short ZUB_KIND_DAT_TXT_ZUB = 5;
inline constexpr short ZUB_KIND_DAT_BDE = 6;
inline constexpr short ZUB_KIND_IDX_BDE = 7;
inline constexpr short ZUB_KIND_IDX_BDE_DUP = 8;
inline constexpr short ZUB_KIND_DAT_EXCEP = 10;
inline constexpr short ZUB_KIND_IDX_EXCEP = 11;
inline constexpr short ZUB_KIND_IDX_DUP_EXCEP = 12;
inline constexpr short ZUB_KIND_DAT_BDE_EXCEP = 13;
inline constexpr short ZUB_KIND_IDX_BDE_EXCEP = 14;
inline constexpr short ZUB_KIND_IDX_BDE_DUP_EXCEP = 15;
inline constexpr short ZUB_KIND_IDX_MASC_BDE_EXCEP = 16;

// Statuses.
inline constexpr short ZUB_ST_OK = 0;
inline constexpr short ZUB_ST_ERROR = 1;
inline constexpr short ZUB_ST_CLOSED = 2;
inline constexpr short ZUB_ST_CHANGED = 3;

// The root of every file object and list.
class ERPFILES_API ZubObj {
public:
    ZubObj();
    explicit ZubObj(short id);
    virtual ~ZubObj();
    virtual short GetID();
    virtual ZubObj* GetObjPar();
    virtual ZubObj* SetObjPar(ZubObj* parent);

protected:
    short m_id;
    ZubObj* m_parent;
};

// A growable list of objects. Destroying it closes and destroys every object still
// listed, last first. Its generation changes with every change of the list, so that
// what was worked out from the list can tell when to work it out again.
class ERPFILES_API ZubStk : public ZubObj {
public:
    ZubStk();
    ~ZubStk() override;
    virtual short Find(short id);
    virtual short FindByName(const char* name);
    void Add(ZubObj* object);
    void Del(ZubObj* object);
    short Count() const { return static_cast<short>(m_items.size()); }
    ZubObj* Item(short index) const { return m_items[static_cast<size_t>(index)]; }
    unsigned long long Generation() const { return m_generation; }

protected:
    std::vector<ZubObj*> m_items;
    unsigned long long m_generation = 0;
};

// The file manager: the one list of every file object of the process, and the
// operation-and-cause code of the last file error.
class ERPFILES_API ZubMngFil : public ZubStk {
public:
    // The process's manager, built on first use and destroyed at exit or unload.
    static ZubMngFil& Instance();

    short FindByName(const char* name) override;
    virtual short Error(ZubFil* file);
    short GetCause() const { return m_cause; }
    void SetCause(short cause) { m_cause = cause; }
    // The cause that the last report (ZubFil::Error) showed and then cleared: a cause
    // without a text in the error table shows nothing, and this still tells it.
    short GetReported() const { return m_reported; }
    void SetReported(short cause) { m_reported = cause; }
    // A listed file changed its name: the files on one name are to be found again.
    void NameChanged() { ++m_generation; }

private:
    ZubMngFil() = default;
    short m_cause = 0;
    short m_reported = 0;
};

// What AbreOtro found among the other objects on the same file.
enum class ZubShare { Conflict, Share, CloseFirst, None };
struct ZubShareAnswer {
    ZubShare what = ZubShare::None;
    ZubFil* other = nullptr;
};

// One file of fixed-length records.
class ERPFILES_API ZubFil : public ZubObj {
public:
    explicit ZubFil(const char* name);
    ~ZubFil() override;

    // Slots 4 to 63 of the common interface, in their order.
    virtual int Open(int mode);
    virtual short Close();
    virtual int ZubRead(void* buffer);
    virtual int ZubWrite(const void* buffer);
    virtual short StatFile();
    virtual char* NameFile();
    virtual short ChgName(const char* name);
    virtual short LongReg();
    virtual short TipoFile();
    virtual short Error(short choices);
    virtual short Notifica(short status);
    virtual void GrabaStatus();
    virtual short Abre();
    virtual short Crea(int mode);
    virtual short Borra();
    virtual short Lee(unsigned record, void* buffer, short count, unsigned char lock);
    virtual short Esc(unsigned record, void* buffer, short count, unsigned char flag);
    virtual short Renombra(const char* newName);
    virtual bool Lock(long offset);
    virtual bool Unlock(long offset);
    virtual bool Reserva(unsigned record, short on, unsigned char flag);
    virtual long Seek(unsigned record, short mode, int whence);
    virtual bool Alta(const char* key, unsigned record);
    virtual bool Baja(const char* key, unsigned record);
    virtual bool Mueve(unsigned* record, short direction);
    virtual bool Busca(const char* key, unsigned* record, unsigned char flag);
    virtual bool BuscaPrimeraParcial(const char* key, unsigned* record, short fields);
    virtual bool BuscaUltimaParcial(const char* key, unsigned* record, short fields);
    virtual bool Restaura();
    virtual char* RetCve();
    virtual unsigned RetReg();
    virtual ZubShareAnswer AbreOtro();
    virtual void CierraOtro();
    virtual short Abre(int mode);
    virtual short RestPos();
    virtual short Cierra(short status);
    virtual short SetSeCierra(short closable);
    virtual short GetSeCierra();
    virtual ZubMngFil* GetMainMgr();
    virtual bool ExisteArchivo();
    virtual short GetTipoDrv();
    virtual short Ordena(DAT_FILTRO* filters, short count, char* order);
    virtual short Ordena(char* order);
    virtual short LeeSigSort(void* buffer);
    virtual short Reindexa();
    virtual short RestructuraIdx(char* definition);
    virtual short ArmaStrQuery(DAT_FILTRO* filters, short count, char* order);
    virtual void OperaSQL(short operation, char* text);
    virtual void ActivaSQL();
    virtual void RestableceSTD();
    virtual void EjecutaSQL(char* statement);
    virtual short ValidaSQL(char* statement);
    virtual bool IsSQL();
    virtual short VerificaArchivo();
    virtual bool CreaIdxPrimario();
    virtual bool RestEstruc();
    virtual void DameDatosArch(unsigned& size, char*& date, char*& time);
    virtual long DameSize();
    virtual char* DameHora();
    virtual char* DameFecha();

    // The OS file (0 while none), the mode of the last successful open (0 after a
    // failed one), the reservation count and the recovery field.
    int GetHandle() const { return m_handle; }
    int GetModo() const { return m_mode; }
    short GetReservas() const { return m_reservas; }
    short GetRestaura() const { return m_restaura; }

    // The current-entry buffer shared by every file object: the index classes keep
    // there the key, the record number and a child page of the current entry.
    static char X_ent[59];

protected:
    // Transfers of `length` bytes at the current position with the retries and the
    // reports of ZubRead and ZubWrite.
    int readBytes(void* buffer, int length);
    int writeBytes(const void* buffer, int length);
    // Reads at most `length` bytes at the current position without any report: the
    // count read (0 at the end), or -1 with err set.
    int readSome(void* buffer, int length, int& err);
    // Reports the manager's cause (set first) through Error; returns Error's answer.
    short report(short cause, short choices);
    bool recovering() const { return m_recovering; }
    bool hasHandle() const;

    short m_seCierra = 1;
    char* m_entry;
    char m_cveText[60] = {};
    short m_longCve = 0;
    ZubMngFil* m_mgr;
    short m_reservas = 0;
    char* m_name = nullptr;
    int m_handle = 0;
    short m_status = 0;
    short m_restaura = 0;
    int m_mode = ZUB_MODE_SHARED_RW;
    unsigned m_savedPos = 0;
    short m_tipoDrv = 0;
    long m_size = 0;
    unsigned char m_flagBDE = 1;

private:
    std::shared_ptr<sa::erpfiles::Descriptor> openDescriptor(int mode, int& err);
    bool freeHandle();
    void attach(const std::shared_ptr<sa::erpfiles::Descriptor>& descriptor);
    void detach();
    void releaseLocks();
    bool othersUse() const;
    // Locks the record range for this object; wait blocks until it is free.
    int lockRange(long long offset, bool wait);

    std::shared_ptr<sa::erpfiles::Descriptor> m_desc;
    // The offsets this object locked (a few at a time).
    std::vector<long long> m_ownLocks;
    // The other listed files of this one's name, as found at a generation of the
    // manager's list (Notifica runs at every index insert: the list is walked again
    // only when it or a name changed).
    std::vector<ZubFil*> m_sameName;
    unsigned long long m_sameNameGeneration = 0;
    bool m_sameNameKnown = false;
    bool m_recovering = false;
    bool m_creating = false;
};
