/*
 * Hooks into the host callback while a Boxes object lives and keeps the text and caption of each
 * box request, answering IDOK so the caller goes on. Other requests get 0. The callback holds the
 * object's address, so the object cannot be copied.
 */
#pragma once
// Tests' helper: records the boxes the ERP libraries show while it lives.

#include <string>
#include <vector>

#include "erpfiles/ZubHost.h"

namespace erptest {

struct Boxes {
    std::vector<std::string> texts;
    std::vector<std::string> captions;
    Boxes() { ZubSetHostCallback(&Boxes::record, this); }
    ~Boxes() { ZubSetHostCallback(nullptr, nullptr); }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;

private:
    static int record(ZubHostRequest* request, void* context) {
        auto* self = static_cast<Boxes*>(context);
        if (request->kind != ZUB_HOST_BOX)
            return 0;
        self->texts.emplace_back(request->text ? request->text : "");
        self->captions.emplace_back(request->caption ? request->caption : "");
        return IDOK;
    }
};

}  // namespace erptest
