#pragma once
// What ErpBase exports: everything marked ERPBASE_API is visible from libErpBase.so;
// the rest stays inside. Tests link the same code as a static library, where the mark
// changes nothing.

#define ERPBASE_API __attribute__((visibility("default")))
