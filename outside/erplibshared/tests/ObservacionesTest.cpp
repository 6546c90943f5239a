// Observation texts: one record each, numbered by the record update.
#include "erplibshared/Observaciones.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ErpTestBoxes.h"
#include "erpfiles/ZubDat.h"
#include "testsupport/TestSupport.h"

namespace {

// Each test starts with a newly created file of 35-byte records. `file` is declared after `dir`,
// so it is destroyed first, while the folder still exists.
struct Observations : testing::Test {
    sa::test::TempDir dir{"obs"};
    std::string path = (dir / "OBFA.D01").string();
    std::unique_ptr<ZubDat> file;
    void SetUp() override {
        file = std::make_unique<ZubDat>(path.c_str(), 35);
        ASSERT_EQ(file->Crea(ZUB_MODE_SHARED_RW), 0);
    }
    // Reads the file from disk and not through ZubDat, so the layout itself is checked.
    std::string bytes() {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// Record 0 holds the count. An observation has 4 zero bytes, 30 bytes for the text and a closing
// zero byte; the first text is 26 long, which leaves 4 + 26 + 5 = 35.
TEST_F(Observations, EachTextIsARecordOfItsOwnLaidOutAsTheFileSays) {
    EXPECT_EQ(ObsAlta(file.get(), "Entregar antes de las 14 h"), 1);
    EXPECT_EQ(ObsAlta(file.get(), "Cliente nuevo"), 2);
    std::string expected(35, '\0');
    expected[0] = 2;  // the count
    expected += std::string(4, '\0') + "Entregar antes de las 14 h" + std::string(5, '\0');
    expected += std::string(4, '\0') + "Cliente nuevo" + std::string(18, '\0');
    EXPECT_EQ(bytes(), expected);

    char text[256];
    ASSERT_TRUE(ObsConsulta(file.get(), 1, text, 255));
    EXPECT_STREQ(text, "Entregar antes de las 14 h");
    // The length does not count the zero byte, so a buffer needs one byte more than the length
    // passed: 256 for 255.
    ASSERT_TRUE(ObsConsulta(file.get(), 2, text, 5));
    EXPECT_STREQ(text, "Clien") << "at most the length asked for";
}

TEST_F(Observations, ATextWiderThanTheRecordKeepsItsFirstCharacters) {
    const std::string wide = "Observaci\xF3n que no cabe en los treinta caracteres";
    EXPECT_EQ(ObsAlta(file.get(), wide.c_str()), 1);
    char text[256];
    ASSERT_TRUE(ObsConsulta(file.get(), 1, text, 255));
    // 35 bytes less the 4 in front and the closing one leave 30.
    EXPECT_EQ(std::string(text), wide.substr(0, 30));
}

TEST_F(Observations, ANumberThatIsNoObservationGivesAnEmptyText) {
    ASSERT_EQ(ObsAlta(file.get(), "Una"), 1);
    erptest::Boxes boxes;
    // Filled beforehand to show that a refused number empties the buffer and leaves no old text in
    // it.
    char text[256] = "sin cambiar";
    for (std::int32_t number : {0, -1, 2, 1000}) {
        EXPECT_FALSE(ObsConsulta(file.get(), number, text, 255)) << number;
        EXPECT_STREQ(text, "");
    }
    EXPECT_TRUE(boxes.texts.empty()) << "nothing is read past the count";
    // 0 is the failure answer, as observations are numbered from 1.
    EXPECT_EQ(ObsAlta(nullptr, "x"), 0);
}

// ObsLee tells a number that names nothing (Ninguna) from a record that should be there and cannot
// be read (Fallida); ObsConsulta answers false to both.
TEST_F(Observations, ACountedObservationThatCannotBeReadIsAFailureNotAnEmptyText) {
    ASSERT_EQ(ObsAlta(file.get(), "Entregar antes de las 14 h"), 1);
    ASSERT_EQ(ObsAlta(file.get(), "Cliente nuevo"), 2);
    char text[256];
    ASSERT_EQ(ObsLee(file.get(), 2, text, 255), ObsLectura::Leida);
    EXPECT_STREQ(text, "Cliente nuevo");
    // The file cut to its control record: the count still says 2.
    std::filesystem::resize_file(path, 35);
    erptest::Boxes boxes;
    for (std::int32_t number : {1, 2}) {
        // Filled again in each round, so that each failed read must empty it anew.
        std::strcpy(text, "sin cambiar");
        EXPECT_EQ(ObsLee(file.get(), number, text, 255), ObsLectura::Fallida) << number;
        EXPECT_STREQ(text, "");
        EXPECT_FALSE(ObsConsulta(file.get(), number, text, 255));
    }
    // Past the count and below 1 it names no observation; without a file nothing is read.
    EXPECT_EQ(ObsLee(file.get(), 3, text, 255), ObsLectura::Ninguna);
    EXPECT_EQ(ObsLee(file.get(), 0, text, 255), ObsLectura::Ninguna);
    EXPECT_EQ(ObsLee(nullptr, 1, text, 255), ObsLectura::Fallida);
    // Nor can a file whose control record is gone.
    std::filesystem::resize_file(path, 0);
    // Without the count nobody can tell whether observation 1 exists, so the answer is a failure
    // and not Ninguna.
    EXPECT_EQ(ObsLee(file.get(), 1, text, 255), ObsLectura::Fallida);
}

}  // namespace
