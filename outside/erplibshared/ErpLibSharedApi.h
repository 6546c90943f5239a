#pragma once
// What ErpLibShared exports: everything marked ERPLIBSHARED_API is visible from
// libErpLibShared.so; the rest stays inside. Tests link the same code as a static
// library, where the mark changes nothing.

#define ERPLIBSHARED_API __attribute__((visibility("default")))
