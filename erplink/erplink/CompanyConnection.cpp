#include "erplink/CompanyConnection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "erpbase/Base.h"
#include "erpfiles/BaseLib.h"
#include "erpfiles/ZubFil.h"
#include "erpfiles/ZubUtil.h"
#include "erplibshared/VaroCpto.h"
#include "erplibshared/VaroLib.h"
#include "erplink/ErpLink.h"
#include "erplink/OwnedFileList.h"
#include "erplink/RedoRecord.h"
#include "erpproc/ErpProc.h"
#include "pe/VersionReader.h"
#include "win/Cp1252.h"
#include "win/UniqueFd.h"
#include "win/WinPaths.h"

namespace sa::erplink {

namespace {

constexpr const char* kPrograma = "ErpWin.exe";
constexpr const char* kVersionPrograma = "3.00";
constexpr const char* kLlaveCxcPorFecha =
    "CCLIE+FECHA_APLI+CCONREFER+TIPO_MOV\tCCLIE+DTOC(FECHA_APLI)+CCONREFER+STR(TIPO_MOV)";
constexpr short kLargoCxcPorFecha = 10;
constexpr int kOk = 0;

bool esSeparador(char c) {
    return c == '/' || c == '\\';
}

// Appends "/" to the folder text of an 80-byte field of the caller's record when it
// does not end in a separator. False when the text has no terminator in its field or
// the separator and the terminator do not fit.
bool appendSeparator(char* field, std::size_t width) {
    const std::size_t length = ::strnlen(field, width);
    if (length == width)
        return false;
    if (length == 0 || esSeparador(field[length - 1]))
        return true;
    if (length + 2 > width)
        return false;
    field[length] = '/';
    field[length + 1] = 0;
    return true;
}

// The expected version is one whose records this system knows: 3.0, 2.5 or 2.6.
bool knownVersion(const std::int16_t* version) {
    return (version[0] == 3 && version[1] == 0) ||
           (version[0] == 2 && (version[1] == 5 || version[1] == 6));
}

bool programVersionIs300(const std::filesystem::path& program) {
    try {
        auto text = sa::pe::readVersionString(program, "080A04E4", "ProductVersion");
        return text && *text == kVersionPrograma;
    } catch (const std::exception&) {
        return false;
    }
}

// "El archivo: " + the file's name on disk + " no existe " into Base::ArchNoEnc
// (Windows-1252; a name too long for the message is cut).
void missingFileMessage(unsigned short n) {
    char disk[ZUB_MAX_PATH] = {};
    BaseLib::DameNomArch(disk, n);
    const std::string name = disk[0] != 0 ? sa::win::cp1252::fromUtf8(disk).bytes
                                          : std::string(BaseLib::arch_sys[n].nombre);
    std::memset(Base::ArchNoEnc, 0, sizeof Base::ArchNoEnc);
    std::snprintf(Base::ArchNoEnc, sizeof Base::ArchNoEnc, "El archivo: %s no existe ",
                  name.c_str());
}

void copyField(char* to, const char* from, std::size_t width) {
    if (from == nullptr)
        std::memset(to, 0, width);
    else
        std::memcpy(to, from, width);
}

}  // namespace

CompanyConnection& CompanyConnection::instance() {
    static CompanyConnection connection;
    return connection;
}

CompanyConnection::CompanyConnection() {
    // The file manager is built first so that it outlives this object at exit.
    ZubMngFil::Instance();
}

CompanyConnection::~CompanyConnection() {
    try {
        if (m_open)
            disconnect();
    } catch (...) {
        // Nothing more can be done while the library is being unloaded.
    }
}

std::int32_t CompanyConnection::connect(PARAM_CONEXION& record) {
    if (m_open)
        disconnect();
    else
        m_base.reset();  // what a failed connection made; the engine starts again below
    m_open = false;
    int error = kOk;
    try {
        error = ConectaProgramaVaro(record);
        if (error == kOk) {
            ObtenParamVaro(m_company);
            dataFolderFromParameters();
            // The user and password buffers are the connection's: LiberaProgramaVaro
            // clears and deletes them.
            if (BaseLib::nameUsr == nullptr || BaseLib::passUsr == nullptr) {
                delete[] BaseLib::nameUsr;
                delete[] BaseLib::passUsr;
                BaseLib::nameUsr = new char[ERPLINK_TEXT]();
                BaseLib::passUsr = new char[ERPLINK_TEXT]();
            }
            std::memcpy(BaseLib::nameUsr, record.user, ERPLINK_TEXT);
            std::memcpy(BaseLib::passUsr, record.password, ERPLINK_TEXT);
            BaseLib::InicializaBDE();
            useReceivablesIndexByDate();
            error = AbreArchivosVaro(record);
        }
        if (error == kOk) {
            m_base = std::make_unique<Base>();
            for (int i = 0; i < BASE_VERSION_WORDS; ++i)
                Base::Version[i] = record.version[i];
            m_files = std::make_unique<OwnedFileList>(OwnedFileList::range(0, kUltimoArchivo));
            if (m_files->open(ZUB_MODE_SHARED_RW)) {
                Base::LstArchs = m_files->lista();
            } else {
                m_files.reset();
                Base::LstArchs = nullptr;
                error = ERP_ERR_ARCHIVOS;
            }
        }
    } catch (const std::bad_alloc&) {
        error = ERP_ERR_MEMORIA;
    } catch (...) {
        error = ERP_ERR_ARCHIVOS;
    }
    if (error != kOk) {
        m_receivablesIndex.reset();
        record.error = error;
        record.message = error == ERPLINK_ERR_FILE_MISSING ? Base::ArchNoEnc : GetUlError(error);
        return 0;
    }
    m_open = true;
    ++m_generation;
    Base::indiceCxc = m_receivablesIndex.get();
    // What a station that died while writing left is finished before anybody reads.
    finishPendingWrites();
    copyField(record.user, BaseLib::nameUsr, ERPLINK_TEXT);
    copyField(record.password, BaseLib::passUsr, ERPLINK_TEXT);
    record.error = 0;
    return 1;
}

int CompanyConnection::ConectaProgramaVaro(PARAM_CONEXION& record) {
    std::string folder;
    if (record.programDir[0] != 0) {
        if (!appendSeparator(record.programDir, sizeof record.programDir))
            return ERPLINK_ERR_PROGRAM_MISSING;
        folder = recordFolder(record.programDir, sizeof record.programDir);
        if (!setProgramFolder(folder))
            return ERPLINK_ERR_PROGRAM_MISSING;
    } else {
        auto found = appPathsFolder();
        if (!found || !setProgramFolder(*found))
            return ERPLINK_ERR_APP_PATH;
        folder = *found;
    }
    m_programFolder = folder;
    const std::filesystem::path program = sa::win::resolveNoCase(folder + kPrograma);

    if (!knownVersion(record.version) || !programVersionIs300(program))
        return ERPLINK_ERR_VERSION;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(program, ec))
        return ERPLINK_ERR_PROGRAM_MISSING;
    try {
        m_program = sa::pe::PeImage::load(program);
    } catch (const std::exception&) {
        m_program.reset();
        return ERPLINK_ERR_PROGRAM_MODULE;
    }

    if (!loadDictionary())
        return ERPLINK_ERR_DICTIONARY;
    const int count = countCompanies();
    if (record.company < 1 || record.company > count)
        return ERPLINK_ERR_COMPANY;
    m_company = record.company;
    BaseLib::EmpDat = m_company;
    return kOk;
}

int CompanyConnection::AbreArchivosVaro(PARAM_CONEXION& record) {
    if (record.dataDir[0] != 0) {
        if (!appendSeparator(record.dataDir, sizeof record.dataDir))
            return ERP_ERR_ARCHIVOS;
        const std::size_t length = ::strnlen(record.dataDir, sizeof record.dataDir);
        if (length >= static_cast<std::size_t>(kParmLargoCarpeta))
            return ERP_ERR_ARCHIVOS;
        m_dataFolder.assign(record.dataDir, length);
    } else {
        m_dataFolder.assign(VaroLib::parm + kParmCarpeta,
                            ::strnlen(VaroLib::parm + kParmCarpeta, kParmLargoCarpeta - 1));
    }
    applyDataFolder();

    // The concept list is the connection's: disconnecting deletes it.
    if (VaroLib::CptoCxC != nullptr)
        VaroLib::CptoCxC->BorraLista();
    else
        VaroLib::CptoCxC = new VaroCpto(kConceptosCxc);
    const bool configurado = BaseLib::LoadConfig();

    {
        OwnedFileList revision(OwnedFileList::range(0, kUltimoArchivo));
        for (short n = 0; n <= kUltimoRequerido && n < BaseLib::TotArchs; ++n) {
            if (BaseLib::arch_sys[n].tipo > ZUB_DRV_DBASE)
                continue;
            char name[ZUB_MAX_PATH] = {};
            revision.lista()->IniNameArch(name, static_cast<unsigned short>(n));
            bool exists = name[0] != 0;
            const short tipo = BaseLib::arch_sys[n].tipo;
            if (exists && (tipo == ZUB_DRV_PARADOX || tipo == ZUB_DRV_DBASE)) {
                // A table of the engine is no file of its own: the engine answers.
                revision.lista()->CreaArchivos(n);
                ZubFil* table = revision.archivo(n);
                exists = table != nullptr && table->ExisteArchivo();
            } else if (exists) {
                exists = u_existe_prog(name);
            }
            if (!exists) {
                missingFileMessage(static_cast<unsigned short>(n));
                return ERPLINK_ERR_FILE_MISSING;
            }
        }
        // The receivable index of this list is kept: the engine's kinds are not served.
        const short cuentas =
            kIdxCxc < BaseLib::TotArchs
                ? static_cast<short>(std::abs(BaseLib::arch_sys[kIdxCxc].indiceDe))
                : short{0};
        if (cuentas > 0 && cuentas < BaseLib::TotArchs &&
            !revision.lista()->EsArchivoPlano(kIdxCxc) &&
            !revision.lista()->EsArchivoPlano(cuentas)) {
            revision.lista()->CreaArchivos(kIdxCxc);
            m_receivablesIndex = revision.take(kIdxCxc);
        }
    }

    if (!configurado || !VaroLib::CptoCxC->CreaLista()) {
        delete VaroLib::CptoCxC;
        VaroLib::CptoCxC = nullptr;
        return ERPLINK_ERR_CONCEPTS;
    }
    return recordCounts();
}

// A record file whose control record counts more records than the file holds (what a
// station of an earlier writer, which wrote the count before the records, left when it
// died) is not guessed at: which of the records past the end were whole, and whose
// keys lead where, nobody can tell. The company is refused as damaged (153) before
// the file list's open reports the short read.
int CompanyConnection::recordCounts() {
    OwnedFileList nombres(OwnedFileList::range(0, kUltimoArchivo));
    for (short n = 0; n <= kUltimoArchivo && n < BaseLib::TotArchs; ++n) {
        const DescArch& entry = BaseLib::arch_sys[n];
        if (entry.indiceDe != 0 || entry.tipo > ZUB_DRV_DBASE || entry.longitud <= 0 ||
            nombres.lista()->EsArchivoPlano(n) || std::strchr(entry.nombre, '.') != nullptr)
            continue;
        char name[ZUB_MAX_PATH] = {};
        nombres.lista()->IniNameArch(name, static_cast<unsigned short>(n));
        sa::win::UniqueFd fd(name[0] != 0 ? ::open(name, O_RDONLY | O_CLOEXEC) : -1);
        struct stat status {};
        std::int32_t count = 0;
        if (!fd || ::fstat(fd.get(), &status) != 0 ||
            ::pread(fd.get(), &count, sizeof count, 0) != static_cast<ssize_t>(sizeof count))
            continue;
        const auto length = static_cast<off_t>(entry.longitud);
        if (status.st_size >= length && (count < 0 || (count + 1) * length > status.st_size))
            return ERPLINK_ERR_DAMAGED;
    }
    return kOk;
}

void CompanyConnection::disconnect() {
    LimpiaErrores();
    if (VaroLib::CptoCxC != nullptr) {
        VaroLib::CptoCxC->BorraLista();
        delete VaroLib::CptoCxC;
        VaroLib::CptoCxC = nullptr;
    }
    LiberaProgramaVaro();
    if (m_open) {
        if (Base::LstArchs == m_files->lista())
            Base::LstArchs = nullptr;
        m_files.reset();
    }
    if (Base::indiceCxc == m_receivablesIndex.get())
        Base::indiceCxc = nullptr;
    if (m_receivablesIndex)
        m_receivablesIndex->Cierra(0);
    m_receivablesIndex.reset();
    BaseLib::DescargaBDE();
    m_base.reset();
    closeRedoFiles();
    m_open = false;
    deleteReceivablesReader();
}

void CompanyConnection::LiberaProgramaVaro() {
    BaseLib::UnLoadFileDescription();
    for (char** buffer : {&BaseLib::nameUsr, &BaseLib::passUsr}) {
        if (*buffer != nullptr)
            std::memset(*buffer, 0, ERPLINK_TEXT);
        delete[] * buffer;
        *buffer = nullptr;
    }
    m_program.reset();
}

void CompanyConnection::useReceivablesIndexByDate() {
    if (VaroLib::parm[kParmCxcDocto] == 'S' || BaseLib::arch_sys == nullptr ||
        kIdxCxc >= BaseLib::TotArchs)
        return;
    DescArch& entry = BaseLib::arch_sys[kIdxCxc];
    ZubFarFree(entry.llave);
    entry.llave = ZubStrDup(kLlaveCxcPorFecha);
    entry.longitud = kLargoCxcPorFecha;
}

void CompanyConnection::applyDataFolder() {
    std::memset(VaroLib::parm + kParmCarpeta, 0, kParmLargoCarpeta);
    std::memcpy(VaroLib::parm + kParmCarpeta, m_dataFolder.data(),
                std::min<std::size_t>(m_dataFolder.size(), kParmLargoCarpeta - 1));
    dataFolderFromParameters();
}

void CompanyConnection::restore() {
    if (!m_open)
        return;
    setProgramFolder(m_programFolder);
    BaseLib::EmpDat = m_company;
    BaseLib::num_emp = m_company;
    if (loadDictionary()) {
        ObtenParamVaro(m_company);
        useReceivablesIndexByDate();
        BaseLib::LoadConfig();
    }
    applyDataFolder();
}

}  // namespace sa::erplink
