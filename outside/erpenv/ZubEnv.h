#pragma once
// ErpEnv: the environment of the ERP maker's programs, as far as the ERP link uses it.
//
// This is a stand-in for the maker's outside library of that name, written from what
// the ERP libraries call and nothing more: the name of the open company, which ErpLink
// points at the company name it loads with the company's parameters. The pointer is
// never null: until a company is open it points at an empty text. Process-wide and
// single-threaded, as the whole ERP stack.

#define ERPENV_API __attribute__((visibility("default")))

class ERPENV_API ZubEnv {
public:
    // The open company's name (Windows-1252, 60 characters at most).
    static char* NomEmp;
};
