// The deliverable libErpFiles.so: the whole of the erpfiles library, linked in by the
// build. Its process-wide state (the file manager, the shared buffers) is built when
// the library is loaded and destroyed when it is unloaded; nothing else lives here.
#include "erpfiles/ErpFilesApi.h"
