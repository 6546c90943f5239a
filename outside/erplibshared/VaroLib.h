#pragma once
// ErpLibShared: the ERP maker's shared library, as far as ErpLink and ErpProc use it.
//
// This is a stand-in for the maker's outside library of that name, written from what
// the ERP libraries call and nothing more. It holds the open company's parameters and
// identity (`VaroLib`), the concept lists of receivables and payables (`VaroCpto`), the
// file list that makes the ERP's own file objects by dictionary number (`LstZubFil`),
// the observation texts (`ObsAlta`, `ObsConsulta`), the key builders of the ERP's
// indexes (Llaves.h), the mask index of names and descriptions (`ZubMasc`) and small
// number and text helpers (VaroUtil.h). It links ErpFiles (libErpFiles.so) and shares
// its process-wide state; like ErpFiles it is single-threaded.
//
// The company parameter record `VaroLib::parm` (1584 bytes, in a room of 1587 whose
// last bytes stay zero: the store programs copy 1587 bytes of it) is filled by ErpLink from
// the company file; this library only reads byte 26 (receivables grouped by document
// when 'S') and byte 27 (payables, the same) to choose the key of receivables and
// payables. The texts `NomEmp`, `direc`, `pobl` and `rfc_emp` hold 60, 60, 60 and 30
// characters and always end with a zero byte after them.

#include "erplibshared/ErpLibSharedApi.h"

class LstZubFil;
class VaroCpto;

// Length of the parameter record, and the room it is kept in: the store programs read
// 1587 bytes of it through GetParamEmp.
inline constexpr int VARO_PARM_SIZE = 1584;
inline constexpr int VARO_PARM_ROOM = 1587;
// Parameter bytes: receivables and payables kept by document when 'S'.
inline constexpr int VARO_PARM_CXC_DOCTO = 26;
inline constexpr int VARO_PARM_CXP_DOCTO = 27;

class ERPLIBSHARED_API VaroLib {
public:
    // The open company's parameter record (filled by ErpLink).
    static char parm[VARO_PARM_ROOM];
    // The concept lists of receivables and payables; null until made.
    static VaroCpto* CptoCxC;
    static VaroCpto* CptoCxP;
    // The list that lists may share their file objects through (null: none).
    static LstZubFil* VaroArch;
    // Zero bytes (256 of them), the ERP's empty field.
    static char* nulos;
    // The company's name, address, town and taxpayer number.
    static char NomEmp[61];
    static char direc[61];
    static char pobl[61];
    static char rfc_emp[31];
};
