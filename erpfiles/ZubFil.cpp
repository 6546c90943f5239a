/*
 * Keeps fixed-length record files on POSIX I/O, together with the process-wide manager that lists
 * the file objects and holds the cause of the last error. Lee and Esc call Restaura for a usable
 * file, Seek to set the position and readBytes or writeBytes to move the bytes, and leave the
 * result in m_status. Abre asks AbreOtro how objects of one name may coexist, then shares an
 * existing Descriptor or lets Open make a new one. Sharers also share the position, so a transfer
 * needs its own seek first. Errors pass through report, which stores the cause before the virtual
 * Error reads it.
 */
#include "erpfiles/ZubFil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "erpfiles/FileDescriptor.h"
#include "erpfiles/ZubErr.h"
#include "erpfiles/ZubUtil.h"

using sa::erpfiles::Descriptor;
using sa::erpfiles::LockResult;

namespace {

// The sharing conflict of an open, kept apart from the OS's errors.
constexpr int kShareConflict = -1;

bool isCreateRequest(int mode) {
    return (mode & ZUB_MODE_CREATE_BITS) != 0;
}

// A created file stays open read-write and shares like the default mode.
int shareMode(int storedMode) {
    // A file created with plain ZUB_MODE_CREATE is stored as 0x8302 without 0x0300, that is
    // 0x8002. AbreOtro has no case for that value, so it is turned into 0x8042 here; other modes
    // pass unchanged.
    return storedMode == (ZUB_MODE_CREATE & ~ZUB_MODE_CREATE_BITS) ? ZUB_MODE_SHARED_RW
                                                                   : storedMode;
}

// Two null names do not match, so objects without a name neither share a file nor notify each
// other. The comparison is byte for byte, so two spellings of one path count as different files.
bool sameName(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// The cause and the choices of a failed open.
short openCause(int err, short& choices) {
    // A missing file or path adds 1 and gives 0x803, the other causes keep 0x802. ZubFil::Error
    // does not read the choices; they matter only to an override.
    choices = 0x802;
    switch (err) {
        case kShareConflict:
            return ZUB_ERR_OPEN_BUSY;
        case ENOENT:
        case ENOTDIR:
            choices += 1;
            return ZUB_ERR_OPEN_MISSING;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return ZUB_ERR_OPEN_DENIED;
        case EINVAL:
            return ZUB_ERR_OPEN_MODE;
        default:
            return ZUB_ERR_UNKNOWN;
    }
}

bool fileTimes(int fd, const char* name, std::tm& tm) {
    struct stat st {};
    // Handle 0 stands for no open file, so the descriptor is asked only when it is above 0;
    // otherwise the name is looked up, and a null name fails.
    int rc = fd > 0 ? ::fstat(fd, &st) : (name ? ::stat(name, &st) : -1);
    if (rc != 0)
        return false;
    ::localtime_r(&st.st_mtime, &tm);
    return true;
}

}  // namespace

// ---- ZubObj -------------------------------------------------------------------------

ZubObj::ZubObj() : m_id(0), m_parent(nullptr) {}
ZubObj::ZubObj(short id) : m_id(id), m_parent(nullptr) {}
ZubObj::~ZubObj() = default;
short ZubObj::GetID() {
    return m_id;
}
ZubObj* ZubObj::GetObjPar() {
    return m_parent;
}
// The parent is a plain reference and is not owned; the former one is handed back so that a caller
// can restore it.
ZubObj* ZubObj::SetObjPar(ZubObj* parent) {
    ZubObj* previous = m_parent;
    m_parent = parent;
    return previous;
}

// ---- ZubStk -------------------------------------------------------------------------

ZubStk::ZubStk() = default;

ZubStk::~ZubStk() {
    // The object leaves the list before it is deleted, so the Del call in its own destructor finds
    // nothing to erase. The generation rises with it, which makes lists cached by Notifica stale.
    // Cierra runs before the delete because its virtual calls still reach the derived class then;
    // inside the base destructor they no longer would.
    while (!m_items.empty()) {
        ZubObj* last = m_items.back();
        m_items.pop_back();
        ++m_generation;
        if (auto* file = dynamic_cast<ZubFil*>(last))
            file->Cierra(0);
        delete last;
    }
}

short ZubStk::Find(short id) {
    // The first match wins. The ZubFil constructor gives its objects id 0, so an id does not tell
    // files apart.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->GetID() == id)
            return static_cast<short>(i);
    return -1;
}

short ZubStk::FindByName(const char*) {
    return -1;
}

void ZubStk::Add(ZubObj* object) {
    // Ownership passes to the list, whose destructor deletes what is still in it. Duplicates are
    // not checked and Del removes one entry only, so an object must be added once.
    m_items.push_back(object);
    ++m_generation;
}

void ZubStk::Del(ZubObj* object) {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i] == object) {
            // Later objects move down one place, so an index obtained from Find or FindByName is
            // good only until the next removal.
            m_items.erase(m_items.begin() + static_cast<long>(i));
            ++m_generation;
            return;
        }
    }
}

// ---- ZubMngFil ----------------------------------------------------------------------

ZubMngFil& ZubMngFil::Instance() {
    // Objects still listed when this static is destroyed are closed and deleted by the ZubStk
    // destructor.
    static ZubMngFil manager;
    return manager;
}

short ZubMngFil::FindByName(const char* name) {
    // Walks from the end, so among several objects of one name the most recently added is found.
    for (size_t i = m_items.size(); i-- > 0;) {
        auto* file = dynamic_cast<ZubFil*>(m_items[i]);
        if (file && sameName(file->NameFile(), name))
            return static_cast<short>(i);
    }
    return -1;
}

short ZubMngFil::Error(ZubFil*) {
    return 0;
}

// ---- ZubFil: life and names ---------------------------------------------------------

char ZubFil::X_ent[59];

ZubFil::ZubFil(const char* name) : ZubObj(0), m_entry(X_ent), m_mgr(&ZubMngFil::Instance()) {
    // A failed copy of the name leaves status 1, but the object is listed all the same; the
    // creator has to look at StatFile. ChgName already uses m_mgr, which the initialiser list has
    // set.
    m_status = ChgName(name);
    m_mgr->Add(this);
    SetObjPar(m_mgr);
}

ZubFil::~ZubFil() {
    // The owner closes the file first; an object destroyed while open lets go of its
    // locks and its share of the OS file all the same.
    releaseLocks();
    m_desc.reset();
    // Leaving the list raises the generation, so other objects rebuild their same-name lists
    // before using them and do not reach this one after its end.
    m_mgr->Del(this);
    ZubFarFree(m_name);
}

short ZubFil::StatFile() {
    return m_status;
}
char* ZubFil::NameFile() {
    return m_name;
}

short ZubFil::ChgName(const char* name) {
    m_status = 0;
    m_mgr->NameChanged();
    if (name == nullptr) {
        ZubFarFree(m_name);
        return m_status;
    }
    // The copy is made before the old name is freed. A failure thus keeps the old name, and the
    // argument may be the object's own NameFile pointer. Pointers taken from NameFile earlier are
    // no longer valid after a successful change.
    char* copy = ZubStrDup(name);
    if (copy == nullptr) {
        m_status = 1;
        return m_status;
    }
    ZubFarFree(m_name);
    m_name = copy;
    return m_status;
}

short ZubFil::LongReg() {
    return 0;
}
short ZubFil::TipoFile() {
    return ZUB_KIND_FIL;
}

short ZubFil::Error(short) {
    short kind = TipoFile();
    // The cause is about to be cleared, so it is saved first for GetReported.
    m_mgr->SetReported(m_mgr->GetCause());
    ZubMsgBoxError(ZUB_ERROR_TABLE, m_mgr->GetCause(), m_name, kind >= 10 && kind <= 16);
    m_mgr->SetCause(ZUB_ERR_NONE);
    m_status = 1;
    return 2;
}

short ZubFil::report(short cause, short choices) {
    // Error takes the code from the manager and not from an argument, so it must be stored before
    // the call.
    m_mgr->SetCause(cause);
    return Error(choices);
}

short ZubFil::Notifica(short status) {
    // The cached pointers are valid only for the generation they were collected at. Each Add, Del
    // and name change raises it, so a mismatch means that an object may be gone or may carry
    // another name.
    if (!m_sameNameKnown || m_sameNameGeneration != m_mgr->Generation()) {
        m_sameName.clear();
        for (short i = 0; i < m_mgr->Count(); ++i) {
            auto* other = dynamic_cast<ZubFil*>(m_mgr->Item(i));
            if (other && other != this && sameName(other->m_name, m_name))
                m_sameName.push_back(other);
        }
        m_sameNameGeneration = m_mgr->Generation();
        m_sameNameKnown = true;
    }
    for (ZubFil* other : m_sameName)
        other->m_status = status;
    // The answer is the number of objects in the manager's list, not the number whose status was
    // set.
    return m_mgr->Count();
}

void ZubFil::GrabaStatus() {
    // While Restaura runs, the saved position stays as it was, so that the steps of the recovery
    // do not overwrite the place to return to.
    if (m_status == 0 && !m_recovering)
        m_savedPos = RetReg();
}

// ---- Opening and closing ------------------------------------------------------------

bool ZubFil::hasHandle() const {
    // A Descriptor can be attached and yet closed, because Close leaves m_desc in place. Code that
    // needs a usable file therefore tests this, and code that only needs to know who shares tests
    // m_desc.
    return m_desc && m_desc->isOpen();
}

void ZubFil::attach(const std::shared_ptr<Descriptor>& descriptor) {
    m_desc = descriptor;
    m_handle = descriptor ? descriptor->fd() : 0;
}

// The mode, the name and the saved position survive, and Restaura needs them to reopen the file as
// it was. Reservations and locks belong to the OS file and are forgotten with it.
void ZubFil::detach() {
    m_desc.reset();
    m_handle = 0;
    m_reservas = 0;
    m_ownLocks.clear();
}

// Sharing is judged by the same Descriptor, not by the name: two objects of one name may have no
// open file in common.
bool ZubFil::othersUse() const {
    for (short i = 0; i < m_mgr->Count(); ++i) {
        auto* other = dynamic_cast<ZubFil*>(m_mgr->Item(i));
        if (other && other != this && other->m_desc && other->m_desc == m_desc)
            return true;
    }
    return false;
}

short ZubFil::Abre() {
    int mode = m_mode;
    // A stored mode outside this list becomes 0x8042. That covers 0 after a failed open and 0x8002
    // after a creation, so reopening a created file does not create and empty it again.
    if (mode != ZUB_MODE_SHARED_RW && mode != ZUB_MODE_CREATE && mode != ZUB_MODE_SHARED_RO &&
        mode != ZUB_MODE_EXCLUSIVE)
        mode = ZUB_MODE_SHARED_RW;
    return Abre(mode);
}

short ZubFil::Crea(int mode) {
    return Abre(mode | ZUB_MODE_CREATE);
}

short ZubFil::Abre(int mode) {
    // Each turn either ends or closes one other object, so the list bounds the turns.
    for (int turn = 0; turn <= m_mgr->Count() + 1; ++turn) {
        if (m_desc) {
            // Asking again for the mode already open changes nothing. Another mode closes this
            // object first, and the next turn starts without a Descriptor.
            if (mode == m_mode && hasHandle())
                return m_status;
            Cierra(0);
            continue;
        }
        m_mode = mode & ~ZUB_MODE_CREATE_BITS;
        m_creating = isCreateRequest(mode);
        ZubShareAnswer answer = AbreOtro();
        switch (answer.what) {
            case ZubShare::Conflict:
                report(ZUB_ERR_OPEN_BUSY, 0x802);
                return m_status;
            case ZubShare::Share:
                // The sharer takes over the other object's Descriptor, so Open is skipped and both
                // now read and write at one common position.
                attach(answer.other->m_desc);
                return m_status;
            case ZubShare::CloseFirst:
                // Status 2 makes the closed object reopen at its next record operation, in its own
                // mode. A read-write and a read-only object on one file can therefore close each
                // other in turn.
                answer.other->Cierra(2);
                continue;
            case ZubShare::None:
                Open(mode);
                return m_status;
        }
    }
    report(ZUB_ERR_OPEN_BUSY, 0x802);
    return m_status;
}

ZubShareAnswer ZubFil::AbreOtro() {
    // A creation is judged by the request, since m_mode has already lost its create bits at this
    // point.
    int mine = m_creating ? ZUB_MODE_CREATE : m_mode;
    for (short i = 0; i < m_mgr->Count(); ++i) {
        auto* other = dynamic_cast<ZubFil*>(m_mgr->Item(i));
        if (!other || other == this || !other->hasHandle() || !sameName(other->m_name, m_name))
            continue;
        int theirs = shareMode(other->m_mode);
        ZubShare what = ZubShare::None;
        bool answered = true;
        if (mine == ZUB_MODE_CREATE || mine == ZUB_MODE_EXCLUSIVE) {
            // Creating a file or opening it exclusively tolerates no other open object of the same
            // name, whatever its mode.
            what = ZubShare::Conflict;
        } else if (mine == ZUB_MODE_SHARED_RW) {
            if (theirs == ZUB_MODE_CREATE || theirs == ZUB_MODE_SHARED_RW)
                what = ZubShare::Share;
            else if (theirs == ZUB_MODE_SHARED_RO || theirs == ZUB_MODE_SHARED_WO)
                what = ZubShare::CloseFirst;
            else if (theirs == ZUB_MODE_EXCLUSIVE)
                what = ZubShare::Conflict;
            else
                answered = false;
        } else if (mine == ZUB_MODE_SHARED_RO || mine == ZUB_MODE_SHARED_WO) {
            if (theirs == ZUB_MODE_EXCLUSIVE)
                what = ZubShare::Conflict;
            else if (theirs == mine)
                what = ZubShare::Share;
            else
                what = ZubShare::CloseFirst;
        } else {
            answered = false;
        }
        if (!answered)
            continue;
        // An OS file under a lock is never closed while an object uses it.
        if (what == ZubShare::CloseFirst && other->m_desc->hasLocks())
            what = ZubShare::Conflict;
        // The first object in list order that gives an answer decides. One whose mode has no rule
        // is passed over, and with no answer at all the default result None leads to a new open.
        return {what, other};
    }
    return {};
}

std::shared_ptr<Descriptor> ZubFil::openDescriptor(int mode, int& err) {
    // The low two bits are the access: 0 read, 1 write, 2 both. The value 3 has no meaning and
    // ends as EINVAL, which openCause turns into ZUB_ERR_OPEN_MODE.
    int access = mode & 0x3;
    if (access == 3) {
        err = EINVAL;
        return nullptr;
    }
    if (m_name == nullptr) {
        err = ENOENT;
        return nullptr;
    }
    for (;;) {
        bool canRead = true, canWrite = true;
        // Read-write is tried even for a read-only or write-only mode, so the descriptor may allow
        // more than the mode does. This is why readBytes and writeBytes check m_mode as well as
        // the descriptor.
        int fd = ::open(m_name, O_RDWR | O_CLOEXEC);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS) && access != 2) {
            // The file allows less than read-write: take what the mode needs.
            fd = ::open(m_name, (access == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
            canRead = access == 0;
            canWrite = access == 1;
        }
        if (fd < 0) {
            err = errno;
            // When the process or the system is out of descriptors, one idle file is closed and
            // the open is tried again. The loop ends because each new try needs freeHandle to have
            // found another file to close.
            if ((err == EMFILE || err == ENFILE) && freeHandle())
                continue;
            return nullptr;
        }
        if (fd < 3) {
            // Handle 0 means "not open": keep clear of the standard streams.
            int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            ::close(fd);
            if (high < 0) {
                err = errno;
                return nullptr;
            }
            fd = high;
        }
        auto descriptor = std::make_shared<Descriptor>(fd, canRead, canWrite);
        // Only the sharing bits count here: 0x8012 & 0x70 is 0x10 and asks for the exclusive lock,
        // while 0x8042 gives 0x40 and asks for the shared one.
        bool exclusive = (mode & 0x70) == 0x10;
        int lockErr = 0;
        if (descriptor->takeShareLock(exclusive, lockErr) == LockResult::Conflict) {
            err = kShareConflict;
            return nullptr;
        }
        return descriptor;
    }
}

bool ZubFil::freeHandle() {
    for (short i = 0; i < m_mgr->Count(); ++i) {
        auto* candidate = dynamic_cast<ZubFil*>(m_mgr->Item(i));
        if (!candidate || candidate == this || !candidate->hasHandle() ||
            candidate->GetSeCierra() < 1 || candidate->m_reservas > 0 ||
            candidate->m_desc->hasLocks())
            continue;
        // Closing the candidate also detaches its sharers through CierraOtro, so each of them must
        // be closable and free of reservations too.
        bool pinned = false;
        for (short j = 0; j < m_mgr->Count() && !pinned; ++j) {
            auto* sharer = dynamic_cast<ZubFil*>(m_mgr->Item(j));
            pinned = sharer && sharer->m_desc == candidate->m_desc &&
                     (sharer->GetSeCierra() < 1 || sharer->m_reservas > 0);
        }
        if (pinned)
            continue;
        // Status 2 lets the closed object and its sharers reopen by themselves later.
        candidate->Cierra(2);
        return true;
    }
    return false;
}

int ZubFil::Open(int mode) {
    std::shared_ptr<Descriptor> descriptor;
    // At most three tries. The first two failures are reported, and an answer of 2 from Error
    // stops at once, as ZubFil::Error does; only an override that answers otherwise gets a retry.
    // The third failure sets status 1 without another report.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        m_status = 0;
        int err = 0;
        if ((mode & ZUB_MODE_CREATE) == ZUB_MODE_CREATE) {
            int fd = m_name ? ::open(m_name, O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666) : -1;
            if (fd < 0)
                err = m_name ? errno : ENOENT;
            else
                ::close(fd);
        }
        if (err == 0) {
            descriptor = openDescriptor(mode, err);
            if (descriptor)
                break;
        }
        if (attempt == 3) {
            m_status = 1;
            break;
        }
        short choices = 0;
        short cause = openCause(err, choices);
        if (report(cause, choices) == 2)
            break;
    }
    // A failed open stores mode 0 and, through attach with an empty pointer, handle 0, so the
    // return value 0 means failure.
    m_mode = descriptor ? mode & ~ZUB_MODE_CREATE_BITS : 0;
    attach(descriptor);
    return m_handle;
}

short ZubFil::Close() {
    if (!m_desc)
        return m_status;
    int err = m_desc->close();
    if (err != 0)
        report(err == EBADF ? ZUB_ERR_CLOSE_HANDLE : ZUB_ERR_UNKNOWN, 0x202);
    return m_status;
}

void ZubFil::releaseLocks() {
    if (m_desc) {
        long long length = LongReg();
        for (long long offset : m_ownLocks) {
            int err = 0;
            m_desc->unlock(offset, length, err);
        }
    }
    m_ownLocks.clear();
}

short ZubFil::Cierra(short status) {
    if (m_desc) {
        // Status 3 is kept because it asks for more than 2 does: Restaura then reopens the file
        // and also restores the position. Overwriting it would lose the second step.
        if (m_status != 3)
            m_status = status;
        // Own locks go first, so that any lock still found on the Descriptor belongs to another
        // sharer.
        releaseLocks();
        if (m_desc->isOpen() && m_desc->hasLocks() && othersUse()) {
            // Another object holds a lock on this OS file: only this object lets go.
        } else {
            // CierraOtro finds the sharers by comparing their m_desc with this one, so detach has
            // to come after it.
            Close();
            CierraOtro();
        }
    }
    detach();
    return m_status;
}

void ZubFil::CierraOtro() {
    for (short i = 0; i < m_mgr->Count(); ++i) {
        auto* other = dynamic_cast<ZubFil*>(m_mgr->Item(i));
        if (!other || other == this || !other->m_desc || other->m_desc != m_desc)
            continue;
        // As in Cierra, a pending status 3 is not lowered to 2.
        if (other->m_status != 3)
            other->m_status = 2;
        other->detach();
    }
}

short ZubFil::SetSeCierra(short closable) {
    m_seCierra = closable;
    return m_seCierra;
}
short ZubFil::GetSeCierra() {
    return m_seCierra;
}
ZubMngFil* ZubFil::GetMainMgr() {
    return m_mgr;
}

// ---- Records --------------------------------------------------------------------------

bool ZubFil::Restaura() {
    // Opening or restoring the position may itself run a record operation, which calls Restaura
    // again. Answering true lets that inner operation go on instead of recursing without end.
    if (m_recovering)
        return true;
    m_recovering = true;
    // A reopen that raises (the flat interface's kinds) must not leave the object
    // believing it is still recovering: its next operation would skip the reopen.
    struct EndRecovery {
        bool& flag;
        ~EndRecovery() { flag = false; }
    } endRecovery{m_recovering};
    // The status is remembered and then cleared, because the steps below work through methods such
    // as RetReg that refuse any status but 0.
    short from = m_status;
    m_restaura = from;
    m_status = 0;
    short outcome = 0;
    switch (from) {
        case 0:
        case 1:
            // After an error report the next operation starts afresh: with the file
            // still open it goes on, without it the file is opened again.
            if (!hasHandle())
                outcome = Abre();
            break;
        case 2:
            outcome = ZubFil::Abre();
            break;
        case 3:
            if (!hasHandle()) {
                outcome = ZubFil::Abre();
                // The position is restored only if the reopen did not fail; a reopen that answers
                // 1 is the final outcome.
                if (outcome != 1)
                    outcome = RestPos();
            } else {
                outcome = RestPos();
            }
            break;
        default:
            outcome = 1;
            break;
    }
    // A recovery that reports no error but leaves no open file still counts as failed.
    if (outcome == 0 && !hasHandle())
        outcome = 1;
    m_restaura = outcome;
    m_recovering = false;
    // Callers return m_status when this method answers false, so a failure must not leave it at 0,
    // which would read as success.
    if (outcome != 0 && m_status == 0)
        m_status = outcome;
    return outcome == 0;
}

long ZubFil::Seek(unsigned record, short mode, int whence) {
    // Lee and Esc pass mode 4. In a file of kind ZUB_KIND_DAT_TXT_ZUB the records count from 1, so
    // record 1 lies at offset 0.
    if (mode == 4 && TipoFile() == ZUB_KIND_DAT_TXT_ZUB)
        record -= 1;
    if (!hasHandle()) {
        report(ZUB_ERR_SEEK_HANDLE, 0x802);
        return -1;
    }
    long long base = 0;
    if (whence == SEEK_CUR) {
        base = m_desc->position();
    } else if (whence == SEEK_END) {
        struct stat st {};
        if (::fstat(m_desc->fd(), &st) != 0) {
            report(errno == EBADF ? ZUB_ERR_SEEK_HANDLE : ZUB_ERR_UNKNOWN, 0x802);
            return -1;
        }
        base = st.st_size;
    } else if (whence != SEEK_SET) {
        report(ZUB_ERR_SEEK_MODE, 0x802);
        return -1;
    }
    // With a record length of 128, record 5 from the start lies at 640. The number is widened
    // before it is multiplied: record 40,000,000 gives 5,120,000,000, which does not fit in 32
    // bits.
    long long position = base + static_cast<long long>(record) * LongReg();
    if (position < 0) {
        report(ZUB_ERR_SEEK_MODE, 0x802);
        return -1;
    }
    m_desc->setPosition(position);
    return static_cast<long>(position);
}

int ZubFil::readBytes(void* buffer, int length) {
    ssize_t got = -1;
    // The retries follow the same pattern as in Open: two reported failures, then a silent status
    // 1. Each try clears m_status, so a later success leaves 0.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        m_status = 0;
        int err = 0;
        got = -1;
        if (!hasHandle())
            err = EBADF;
        else if ((m_mode & 0x3) == 1 || !m_desc->canRead())
            err = EACCES;
        else
            got = m_desc->read(buffer, static_cast<size_t>(length), err);
        if (got == length)
            break;
        if (attempt == 3) {
            m_status = 1;
            break;
        }
        short cause = ZUB_ERR_UNKNOWN, bit = 0;
        // Fewer bytes than asked for, without an error, means the end of the file and is reported
        // with 0x802 + 4 = 0x806. The partial count is still returned, so a caller must compare it
        // with the length and not just test for -1.
        if (got >= 0) {
            cause = ZUB_ERR_READ_EOF;
            bit = 4;
        } else if (err == EACCES || err == EPERM) {
            cause = ZUB_ERR_READ_DENIED;
        } else if (err == EBADF) {
            cause = ZUB_ERR_READ_HANDLE;
        }
        if (report(cause, static_cast<short>(0x802 + bit)) == 2)
            break;
    }
    return static_cast<int>(got);
}

int ZubFil::writeBytes(const void* buffer, int length) {
    ssize_t put = -1;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        m_status = 0;
        int err = 0;
        put = -1;
        if (!hasHandle())
            err = EBADF;
        else if ((m_mode & 0x3) == 0 || !m_desc->canWrite())
            err = EACCES;
        else
            put = m_desc->write(buffer, static_cast<size_t>(length), err);
        if (put == length)
            break;
        if (attempt == 3) {
            m_status = 1;
            break;
        }
        short cause = ZUB_ERR_UNKNOWN, bit = 0;
        // A short write is treated like a full disk or an exhausted quota, and the choices become
        // 0x802 + 8 = 0x80A.
        if (put >= 0 || err == ENOSPC || err == EDQUOT) {
            cause = ZUB_ERR_WRITE_FULL;
            bit = 8;
        } else if (err == EACCES || err == EPERM) {
            cause = ZUB_ERR_WRITE_DENIED;
        } else if (err == EBADF) {
            cause = ZUB_ERR_WRITE_HANDLE;
        }
        if (report(cause, static_cast<short>(0x802 + bit)) == 2)
            break;
    }
    return static_cast<int>(put);
}

// Unlike readBytes, this leaves m_status and the manager's cause alone, and a short count is a
// normal result. The caller has to judge err itself.
int ZubFil::readSome(void* buffer, int length, int& err) {
    if (!hasHandle()) {
        err = EBADF;
        return -1;
    }
    if ((m_mode & 0x3) == 1 || !m_desc->canRead()) {
        err = EACCES;
        return -1;
    }
    return static_cast<int>(m_desc->read(buffer, static_cast<size_t>(length), err));
}

int ZubFil::ZubRead(void* buffer) {
    return readBytes(buffer, LongReg());
}

int ZubFil::ZubWrite(const void* buffer) {
    return writeBytes(buffer, LongReg());
}

short ZubFil::Lee(unsigned record, void* buffer, short, unsigned char) {
    if (!Restaura())
        return m_status;
    // Seek has already reported its failure, so only the status remains to be returned.
    if (Seek(record, 4, SEEK_SET) == -1)
        return m_status;
    // The byte count is dropped on purpose of the interface: readBytes has put the outcome in
    // m_status. The buffer must hold LongReg() bytes.
    ZubRead(buffer);
    return m_status;
}

short ZubFil::Esc(unsigned record, void* buffer, short, unsigned char) {
    if (!Restaura())
        return m_status;
    if (Seek(record, 4, SEEK_SET) == -1)
        return m_status;
    ZubWrite(buffer);
    return m_status;
}

unsigned ZubFil::RetReg() {
    short length = LongReg();
    if (m_status != 0 || !hasHandle() || length <= 0)
        return static_cast<unsigned>(-1);
    // This names the record just transferred, since the position then stands right behind it. With
    // length 128, after record 3 the position is 512 and 511 / 128 gives 3; without the
    // subtraction it would be 4. After a Seek alone, at 384, the answer is 2, the record before.
    return static_cast<unsigned>(m_desc->position() - 1) / static_cast<unsigned>(length);
}

// ---- Locks ------------------------------------------------------------------------------

int ZubFil::lockRange(long long offset, bool wait) {
    // An offset this object already holds is granted at once, without a second lock and without a
    // second entry in m_ownLocks.
    if (std::find(m_ownLocks.begin(), m_ownLocks.end(), offset) != m_ownLocks.end())
        return 0;
    if (!hasHandle()) {
        report(ZUB_ERR_UNKNOWN, 0x802);
        return -1;
    }
    int err = 0;
    switch (m_desc->lock(offset, LongReg(), wait, err)) {
        case LockResult::Granted:
            m_ownLocks.push_back(offset);
            return 0;
        case LockResult::Conflict:
            // A conflict is answered with 1 and no report, because a record held by another
            // station is a normal outcome for Lock. Real failures are reported and give -1.
            return 1;
        case LockResult::Failed:
            break;
    }
    report(ZUB_ERR_UNKNOWN, 0x802);
    return -1;
}

bool ZubFil::Lock(long offset) {
    return lockRange(offset, false) == 0;
}

bool ZubFil::Unlock(long offset) {
    if (!hasHandle())
        return false;
    auto own = std::find(m_ownLocks.begin(), m_ownLocks.end(), offset);
    if (own != m_ownLocks.end()) {
        *own = m_ownLocks.back();
        m_ownLocks.pop_back();
    }
    int err = 0;
    return m_desc->unlock(offset, LongReg(), err);
}

bool ZubFil::Reserva(unsigned record, short on, unsigned char) {
    if (!Restaura())
        return false;
    // Lock and Unlock take byte offsets, while this method takes a record number: record 4 of
    // length 128 becomes offset 512.
    long long offset = static_cast<long long>(record) * LongReg();
    if (on == 0) {
        if (m_reservas > 0)
            --m_reservas;
        return Unlock(static_cast<long>(offset));
    }
    // A count above 0 keeps freeHandle from closing this file, or one that shares its Descriptor,
    // to gain a handle. It is taken back when the lock is not obtained.
    ++m_reservas;
    // The wait is in the kernel and ends when the other station lets go; only a
    // failure other than the conflict ends it early.
    if (lockRange(offset, true) != 0) {
        --m_reservas;
        return false;
    }
    return true;
}

// ---- Other operations -----------------------------------------------------------------

short ZubFil::Borra() {
    if (m_name == nullptr || ::unlink(m_name) != 0) {
        // A missing name is handled like a missing file, so both give ZUB_ERR_DELETE_MISSING.
        int err = m_name ? errno : ENOENT;
        short cause = err == ENOENT ? ZUB_ERR_DELETE_MISSING
                      : (err == EACCES || err == EPERM || err == EROFS || err == EISDIR)
                          ? ZUB_ERR_DELETE_DENIED
                          : ZUB_ERR_UNKNOWN;
        report(cause, 0x202);
    }
    return m_status;
}

short ZubFil::Renombra(const char* newName) {
    // An object in any status but 0 refuses the rename and hands its status back, without a new
    // report.
    if (m_status != 0)
        return m_status;
    int err = 0;
    if (m_name == nullptr || newName == nullptr) {
        err = ENOENT;
    } else if (::renameat2(AT_FDCWD, m_name, AT_FDCWD, newName, RENAME_NOREPLACE) != 0) {
        err = errno;
        if (err == EINVAL || err == ENOSYS) {
            // The file system cannot rename without replacing: a link fails on an
            // existing name, then the old name goes.
            err = 0;
            if (::link(m_name, newName) != 0)
                err = errno;
            else if (::unlink(m_name) != 0)
                err = errno;
        }
    }
    if (err == 0) {
        // The object takes the new name only after the file has it. ChgName also raises the
        // generation, so the other objects look for their namesakes again.
        ChgName(newName);
        return m_status;
    }
    // As on Windows, an existing new name refuses the rename as access denied.
    if (err == ENOENT || err == ENOTDIR)
        report(ZUB_ERR_RENAME_MISSING, 0x202);
    else if (err == EACCES || err == EPERM || err == EEXIST || err == EROFS || err == ENOTEMPTY)
        report(ZUB_ERR_RENAME_DENIED, 0x802);
    else if (err == EXDEV)
        report(ZUB_ERR_RENAME_DEVICE, 0x802);
    else
        report(ZUB_ERR_UNKNOWN, 0x002);
    return m_status;
}

// This base class has no index, so Alta, Baja, Mueve and Busca answer false; the partial searches
// below become useful once a derived class overrides Busca and Mueve.
bool ZubFil::Alta(const char*, unsigned) {
    return false;
}
bool ZubFil::Baja(const char*, unsigned) {
    return false;
}
bool ZubFil::Mueve(unsigned*, short) {
    return false;
}
bool ZubFil::Busca(const char*, unsigned*, unsigned char) {
    return false;
}

bool ZubFil::BuscaPrimeraParcial(const char* key, unsigned* record, short) {
    return Busca(key, record, 0);
}

bool ZubFil::BuscaUltimaParcial(const char* key, unsigned* record, short) {
    if (Busca(key, record, 0))
        return true;
    // Busca marks the lack of a record with -1. The caller gets 0 instead, and no step with Mueve
    // is tried.
    if (*record == static_cast<unsigned>(-1)) {
        *record = 0;
        return false;
    }
    // Trailing 0xFF bytes are taken as filling and left out of the comparison. With m_longCve 5
    // and the key A, B, FF, FF, FF, p stops at 1 and two bytes are compared. A key of FF bytes
    // only still compares its first byte.
    int p = m_longCve - 1;
    while (p > 0 && static_cast<unsigned char>(key[p]) == 0xFF)
        --p;
    if (p < 0)
        return false;
    if (!Mueve(record, 0))
        return false;
    // Mueve is expected to leave the key it reached in m_entry, the buffer common to all file
    // objects, so nothing may use another index between the move and this test.
    return std::memcmp(m_entry, key, static_cast<size_t>(p) + 1) == 0;
}

char* ZubFil::RetCve() {
    return nullptr;
}
short ZubFil::RestPos() {
    return m_status;
}
bool ZubFil::ExisteArchivo() {
    return u_existe_prog(m_name);
}
short ZubFil::GetTipoDrv() {
    return m_tipoDrv;
}
// From here to RestEstruc the base class answers with constants or does nothing, and touches
// neither the file nor the status. A kind that supports one of these operations has to override
// it.
short ZubFil::Ordena(DAT_FILTRO*, short, char*) {
    return 2;
}
short ZubFil::Ordena(char*) {
    return 2;
}
short ZubFil::LeeSigSort(void*) {
    return 0;
}
short ZubFil::Reindexa() {
    return 0;
}
short ZubFil::RestructuraIdx(char*) {
    return 0;
}
short ZubFil::ArmaStrQuery(DAT_FILTRO*, short, char*) {
    return 0;
}
void ZubFil::OperaSQL(short, char*) {}
void ZubFil::ActivaSQL() {}
void ZubFil::RestableceSTD() {}
void ZubFil::EjecutaSQL(char*) {}
short ZubFil::ValidaSQL(char*) {
    return 0;
}
bool ZubFil::IsSQL() {
    return false;
}
short ZubFil::VerificaArchivo() {
    return 0;
}
bool ZubFil::CreaIdxPrimario() {
    return true;
}
bool ZubFil::RestEstruc() {
    return true;
}

void ZubFil::DameDatosArch(unsigned& size, char*& date, char*& time) {
    size = static_cast<unsigned>(DameSize());
    date = DameFecha();
    time = DameHora();
}

long ZubFil::DameSize() {
    struct stat st {};
    // The open file is asked before the name. If neither can be read the size is 0, the same
    // answer as for an empty file.
    int rc = hasHandle() ? ::fstat(m_desc->fd(), &st) : (m_name ? ::stat(m_name, &st) : -1);
    m_size = rc == 0 ? static_cast<long>(st.st_size) : 0;
    return m_size;
}

char* ZubFil::DameHora() {
    std::tm tm{};
    char text[16] = "";
    // Local time with the hour padded by a blank, so five past nine reads " 9:05". Without a file
    // time the text stays empty, but a string is still allocated for the caller.
    if (fileTimes(m_handle, m_name, tm))
        std::snprintf(text, sizeof text, "%2u:%02u", static_cast<unsigned>(tm.tm_hour),
                      static_cast<unsigned>(tm.tm_min));
    return ZubStrDup(text);
}

char* ZubFil::DameFecha() {
    std::tm tm{};
    fech date{0, 0, 0};
    if (fileTimes(m_handle, m_name, tm)) {
        date.dia = static_cast<unsigned char>(tm.tm_mday);
        date.mes = static_cast<unsigned char>(tm.tm_mon + 1);
        // tm_year counts from 1900, so 2024 is stored as 124, and one byte reaches as far as 2155.
        // The month needs the added 1 because tm_mon starts at 0.
        date.anio = static_cast<unsigned char>(tm.tm_year);
    }
    // The caller receives a new zero-filled buffer of 20 bytes and has to release it. Without a
    // file time, u_forfe is given the date 0, 0, 0.
    char* text = new char[20]();
    u_forfe(text, &date);
    return text;
}
