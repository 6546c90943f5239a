#pragma once
// Helpers of the ErpFiles tests: a recorder of the boxes the library shows, a file
// object with records of a chosen length, a probe of the locks other processes see,
// and a second station (a child process) driven step by step.

#include <fcntl.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "erpfiles/ZubFil.h"
#include "erpfiles/ZubHost.h"

namespace erptest {

struct Box {
    std::string text;
    std::string caption;
    unsigned flags = 0;
};

// Registers itself as the host callback for its lifetime and records every box.
class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();
    const std::vector<Box>& boxes() const { return m_boxes; }
    void clear() { m_boxes.clear(); }
    int answer = IDOK;
    // The database logins asked for (their database names), and the answers given in
    // turn: a user and a password, or nothing for Cancel; Cancel when none is left.
    std::vector<std::string> loginsAsked;
    std::vector<std::optional<std::pair<std::string, std::string>>> logins;

private:
    static int callback(ZubHostRequest* request, void* context);
    std::vector<Box> m_boxes;
};

// A plain file object whose records are `length` bytes, of a chosen kind.
class RecordFile : public ZubFil {
public:
    RecordFile(const std::string& name, short length, short kind = ZUB_KIND_FIL)
        : ZubFil(name.c_str()), m_length(length), m_kind(kind) {}
    short LongReg() override { return m_length; }
    short TipoFile() override { return m_kind; }
    using ZubFil::Abre;
    short Status() { return StatFile(); }

private:
    short m_length;
    short m_kind;
};

// A field of a control table's description resource.
struct ControlField {
    const char* name;
    short type;
    short length;
};
// A control table's description resource: int16 count, then per field three texts,
// int16 type, int16 second value, int16 length and 6 bytes (the last one 0: loaded).
std::string controlLayout(const std::vector<ControlField>& fields);

// A file of `records` records of `length` bytes, record n filled with the byte 'A' + n.
void writeRecords(const std::filesystem::path& file, int records, int length);

// The lock type (F_RDLCK, F_WRLCK) another process would run into on the range, or
// F_UNLCK when it is free; probed through a descriptor of its own.
short lockSeenByOthers(const std::filesystem::path& file, long long offset, long long length,
                       short wanted = F_WRLCK);

// A second station: a child process that runs `steps` one at a time when told to.
// The parent calls step() to let the next one run and waits (bounded) for it to end.
class Station {
public:
    explicit Station(std::vector<std::function<bool()>> steps);
    ~Station();
    // Lets the next step run; false when it failed or did not end within the limit.
    bool step(int timeoutMs = 5000);
    // Lets the next step start without waiting for its end.
    void start();
    // Waits for the end of a started step.
    bool finished(int timeoutMs = 5000);
    // Ends the child and answers whether every step went well.
    bool join();
    // Kills the child at once (SIGKILL), as a station that stops dead.
    void kill();

private:
    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
};

}  // namespace erptest
