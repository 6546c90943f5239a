// Two stations logging the same keys at the same moment: two helper processes
// (changelog_log_helper) started together on one store.
#include "ChangeLogFixture.h"

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace changelog_test;

namespace {

// Another station: the helper program, driven through its stdin and stdout.
class Station {
public:
    explicit Station(std::vector<std::string> args) {
        int out[2], in[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::dup2(in[0], 0);
            std::string helper = CHANGELOG_LOG_HELPER;
            std::vector<char*> argv{helper.data()};
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(helper.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(in[0]);
        m_out = out[0];
        m_in = in[1];
    }
    ~Station() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_out);
        ::close(m_in);
    }

    // The next line the helper prints, waiting at most 20 s.
    std::string line() {
        std::string text;
        char c;
        while (true) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0)
                return text + "<timeout>";
            if (::read(m_out, &c, 1) != 1)
                return text + "<closed>";
            if (c == '\n')
                return text;
            text += c;
        }
    }
    void go() {
        if (::write(m_in, "go\n", 3) != 3)
            throw std::runtime_error("write");
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_in = -1;
};

struct StationCase {
    const char* name;
    const char* first;  // what each station logs
    const char* second;
    const char* seeded;  // the entry pending for every key before, or nullptr
    const char* table;
    long long rows;          // rows of the log afterwards
    const char* movimiento;  // of every row (nullptr: not checked)
};

constexpr int kKeys = 20;

const StationCase kCases[] = {
    // Both add every key: one entry each, none lost to a key violation.
    {"both add", "alta", "alta", nullptr, "BCLIENTES", kKeys, "+"},
    // One deletes what the other changes: whatever the order, each key ends deleted
    // ('*' after '-' is nothing, '-' after '*' replaces it); a change slipping in
    // between the delete and the append of the deletion would lose it.
    {"delete against change", "baja", "cambio", "*", "BCLIENTES", kKeys, "-"},
    {"both change products", "producto", "producto", nullptr, "BPRODUCTOS", kKeys, "*"},
    // Both mark an empty whole-table log: one row.
    {"whole table", "politicas", "politicas", nullptr, "BPOLITICAS", 1, nullptr},
};

TEST_F(ChangeLogTest, TwoStationsLoggingTheSameKeysNeverDuplicateOrLoseAnEntry) {
    for (const StationCase& c : kCases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < sa::changelog::kBitacoras; ++i) {
            sa::tabledb::Table& t = log->tabla(static_cast<sa::changelog::Bitacora>(i));
            t.close();
            db->emptyTable(t.name());
        }
        if (c.seeded)
            for (int i = 0; i < kKeys; ++i)
                seed(c.table, {QStringLiteral("K%1").arg(i)}, c.seeded);

        const std::string store = folder.string();
        Station a({store, c.first, std::to_string(kKeys)});
        Station b({store, c.second, std::to_string(kKeys)});
        ASSERT_EQ(a.line(), "ready");
        ASSERT_EQ(b.line(), "ready");
        a.go();
        b.go();
        EXPECT_EQ(a.line(), "done");
        EXPECT_EQ(b.line(), "done");

        EXPECT_EQ(count(c.table), c.rows);
        if (c.movimiento) {
            for (int i = 0; i < kKeys; ++i) {
                QVariantList key{QStringLiteral("K%1").arg(i)};
                if (QLatin1String(c.table) == QLatin1String("BPRODUCTOS"))
                    key << 0;
                auto e = entry(c.table, key);
                ASSERT_TRUE(e) << i;
                EXPECT_EQ(e->movimiento, c.movimiento) << i;
            }
        }
    }
}

}  // namespace
