/*
 * Runs the version probe on program files built byte by byte in a temporary folder, so no ERP has
 * to be installed. Each case makes a fresh Installation, prepares the program file and the
 * BUFFERVARO25 setting, calls ObtenVersionVaro with both paths, and then checks the answer and
 * what VERSIONREAL holds.
 */
#include <gtest/gtest.h>

#include "erpversion/ErpVersion.h"
#include "pe/tests/HandBytes.h"
#include "testsupport/TestSupport.h"
#include "win/IniFile.h"

using sa::storeadmin::ObtenVersionVaro;
using sa::test::TempDir;
using sa::win::IniFile;

namespace {

struct Installation {
    // Must stay the first member, since the two paths below are initialised from it.
    TempDir dir;
    std::filesystem::path erp = dir / "ErpWin.exe";
    std::filesystem::path ini = dir / "STOREADMIN.Ini";
    void erpWithVersion(const std::string& productVersion) {
        sa::test::writeFile(
            erp, sa::pe::test::handPeImage(sa::pe::test::handVersionBlock(productVersion)));
    }
    void buffer25(bool on) { IniFile(ini).writeBool("TOLVANE_VARO", "BUFFERVARO25", on); }
    // The default "(none)" tells a key that was never written from a recorded value.
    std::string versionReal() const {
        return IniFile(ini).readString("TOLVANE_VARO", "VERSIONREAL", "(none)");
    }
};

}  // namespace

TEST(ObtenVersionVaro, AnswersAndRecordsTheVersionOfTheErpProgram) {
    // Answer and record differ on purpose: "2.60" is recorded as "26" but answers "F" for being
    // below 30, and "4.00" is recorded as "40" but answers "30" when the setting is on. "3.x0"
    // leaves "3x", which is not a number.
    const struct {
        const char* productVersion;
        bool buffer25;
        const char* answer;
        const char* recorded;
    } cases[] = {
        {"3.00", false, "30", "30"}, {"3.10", false, "31", "31"}, {"2.60", false, "F", "26"},
        {"2.60", true, "30", "26"},  {"2.50", true, "30", "25"},  {"4.00", true, "30", "40"},
        {"3.x0", false, "F", "3x"},
    };
    for (const auto& c : cases) {
        Installation inst;
        inst.erpWithVersion(c.productVersion);
        inst.buffer25(c.buffer25);
        EXPECT_EQ(ObtenVersionVaro(inst.erp, inst.ini), c.answer) << c.productVersion;
        EXPECT_EQ(inst.versionReal(), c.recorded) << c.productVersion;
    }
}

TEST(ObtenVersionVaro, AMissingProgramAnswersFAndLeavesTheRecordedVersion) {
    for (bool buffer25 : {false, true}) {
        Installation inst;
        // Recorded beforehand, so the last check shows that the probe did not touch it. No program
        // file is written, and the setting does not change the answer.
        IniFile(inst.ini).writeString("TOLVANE_VARO", "VERSIONREAL", "30");
        inst.buffer25(buffer25);
        EXPECT_EQ(ObtenVersionVaro(inst.dir / "ErpWin.exe", inst.ini), "F");
        EXPECT_EQ(inst.versionReal(), "30");
    }
}

TEST(ObtenVersionVaro, AFileWithoutAReadableVersionAnswersFUnlessServedThroughThe30Interface) {
    std::string cut = sa::pe::test::handPeImage(sa::pe::test::handVersionBlock("3.00"));
    cut[0x200 + 0xC4] = 100;  // the version resource says 100 of the block's 268 bytes
    std::string noVersion = sa::pe::test::handPeImage(sa::pe::test::handVersionBlock("3.00"));
    noVersion[0x200 + 0x18] = 17;  // no resource of the version type
    // Plain text, a cut version block and an image without a version resource all count as an
    // existing file without a version: nothing is recorded and the setting alone decides.
    for (const std::string& bytes : {std::string("no es un programa"), cut, noVersion}) {
        for (bool buffer25 : {false, true}) {
            Installation inst;
            sa::test::writeFile(inst.erp, bytes);
            inst.buffer25(buffer25);
            EXPECT_EQ(ObtenVersionVaro(inst.erp, inst.ini), buffer25 ? "30" : "F");
            EXPECT_EQ(inst.versionReal(), "(none)");
        }
    }
}
