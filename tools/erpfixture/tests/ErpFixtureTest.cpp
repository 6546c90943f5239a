#include "ErpFixture.h"

#include <gtest/gtest.h>

#include "BaseLib.h"
#include "IniFile.h"
#include "TestSupport.h"
#include "VersionReader.h"
#include "ZubDat.h"
#include "ZubIdx.h"

namespace {

TEST(ErpFixture, WritesTheProgramTheSettingsAndTheCompanyFiles) {
    sa::test::TempDir dir("fixture");
    sa::erpfixture::build({dir / "erp", dir / "erp" / "datos01", 1});

    EXPECT_EQ(sa::pe::readVersionString(dir / "erp" / "ErpWin.exe", "080A04E4", "ProductVersion"),
              "3.00");
    sa::win::IniFile::Options options;
    options.encoding = sa::win::Encoding::Windows1252;
    sa::win::IniFile settings(dir / "erp" / "ErpWin.01", options);
    EXPECT_EQ(settings.readString("CLIE", "tipo"), "TOLVANE");
    EXPECT_FALSE(settings.sectionExists("empresaw.varo")) << "a file never configured";

    const auto& dictionary = sa::erpfixture::fixtureDictionary();
    ASSERT_EQ(dictionary.size(), 58u);
    EXPECT_TRUE(std::filesystem::exists(dir / "erp" / "datos01" / "CLIE.D01"));
    EXPECT_TRUE(std::filesystem::exists(dir / "erp" / "datos01" / "CLIE1.X01"));
    EXPECT_TRUE(std::filesystem::exists(dir / "erp" / "datos01" / "ARCH30.D01"));
    const auto customers = sa::erpfixture::fixtureCustomers();
    EXPECT_EQ(std::filesystem::file_size(dir / "erp" / "datos01" / "CLIE.D01"),
              (customers.size() + 1) * 580);

    ZubIdx index((dir / "erp" / "datos01" / "CLIE1.X01").c_str(), 5);
    ZubDat data((dir / "erp" / "datos01" / "CLIE.D01").c_str(), 580);
    ASSERT_EQ(index.Abre(), 0);
    ASSERT_EQ(data.Abre(), 0);
    for (const auto& c : customers) {
        unsigned record = 0;
        ASSERT_TRUE(index.Busca(c.key.c_str(), &record, 0)) << c.key;
        char buffer[580];
        ASSERT_EQ(data.Lee(record, buffer, 1, 0), 0);
        EXPECT_EQ(std::string(buffer, 5), c.key);
        EXPECT_EQ(std::string(buffer + 6, c.name.size()), c.name);
    }
    char control[580];
    ASSERT_EQ(data.Lee(0, control, 1, 0), 0);
    EXPECT_EQ(control[0], static_cast<char>(customers.size()));
}

}  // namespace
