/*
 * Writes a small company to disk for each test and points BaseLib's static fields at it. SetUp
 * fills in the folders, the system name and the company number before it loads the dictionary and
 * then the settings. BaseLib::subdir points into the `data` string, so TearDown clears it before
 * the fixture is destroyed.
 */
#pragma once
// Tests' helper: the fixture ERP company written into a scratch folder and opened the
// way ErpLink opens a company (identity, dictionary, company settings).

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "erpfiles/BaseLib.h"
#include "erpfixture/ErpFixture.h"
#include "testsupport/TestSupport.h"

struct OpenCompany : testing::Test {
    sa::test::TempDir dir{"erp"};
    std::string program = (dir / "erp").string() + "/";
    std::string data = (dir / "erp" / "datos01").string() + "/";
    char savedSystem[4] = {};

    void SetUp() override {
        sa::erpfixture::build({dir / "erp", dir / "erp" / "datos01", 1});
        // The system name is shared by the whole process, so TearDown puts the former one back.
        std::memcpy(savedSystem, BaseLib::nomSistema, sizeof savedSystem);
        std::snprintf(BaseLib::SubdirExe, sizeof BaseLib::SubdirExe, "%s", program.c_str());
        std::snprintf(BaseLib::ArchIni, sizeof BaseLib::ArchIni, "ErpWin.");
        std::snprintf(BaseLib::nomSistema, sizeof BaseLib::nomSistema, "%s", ZUB_SISTEMA_ERP);
        BaseLib::subdir = data.data();
        BaseLib::num_emp = 1;
        BaseLib::EmpDat = 1;
        ASSERT_TRUE(BaseLib::LoadFileDescription(ZUB_DICCIONARIO));
        ASSERT_TRUE(BaseLib::LoadConfig());
    }
    void TearDown() override {
        BaseLib::UnLoadFileDescription();
        BaseLib::subdir = nullptr;
        std::memcpy(BaseLib::nomSistema, savedSystem, sizeof savedSystem);
    }
};
