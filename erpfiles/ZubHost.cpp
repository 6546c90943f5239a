/*
 * Passes each request for the user to one process-wide callback, or answers it with a fixed
 * default while none is registered.
 */
#include "erpfiles/ZubHost.h"

#include <cstdio>

namespace {

ZubHostCallback g_callback = nullptr;
void* g_context = nullptr;

int defaultAnswer(const ZubHostRequest& request) {
    if (request.kind == ZUB_HOST_LOGIN)
        return 0;
    std::fprintf(stderr, "%s: %s\n", request.caption ? request.caption : "",
                 request.text ? request.text : "");
    return IDOK;
}

}  // namespace

extern "C" void ZubSetHostCallback(ZubHostCallback callback, void* context) {
    g_callback = callback;
    // Clearing the callback drops its context too, so no stale pointer is kept.
    g_context = callback ? context : nullptr;
}

int ZubHostAsk(ZubHostRequest& request) {
    if (g_callback != nullptr)
        return g_callback(&request, g_context);
    return defaultAnswer(request);
}
