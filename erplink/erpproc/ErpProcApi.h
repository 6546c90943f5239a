#pragma once
// What ErpProc exports: everything marked ERPPROC_API is visible from libErpProc.so;
// the rest stays inside. Tests link the same code as a static library, where the mark
// changes nothing.

#define ERPPROC_API __attribute__((visibility("default")))
