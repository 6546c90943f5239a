// The ERP's file list over the fixture company: a program part's files opened by
// dictionary number.
#include "erplibshared/LstZubFil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ErpTestBoxes.h"
#include "OpenCompany.h"
#include "erpfiles/ZubDat.h"
#include "erpfiles/ZubIdx.h"
#include "win/IniFile.h"

namespace {

namespace fx = sa::erpfixture;
using FileList = OpenCompany;

// 255 ends the list. The product index stands here without its data file, which the list has to
// supply by itself.
const short kCustomersAndCompanies[] = {fx::kIdxClientes, fx::kClientes, fx::kIdxProductos,
                                        fx::kEmpresas, 255};

TEST_F(FileList, OpensAProgramPartsFilesByDictionaryNumber) {
    LstZubFil list(kCustomersAndCompanies);
    ASSERT_TRUE(list.ReadyArchs(nullptr, 1, ZUB_MODE_SHARED_RW, 0));

    // SacaLst returns the base type; the cast gives null when the list made another kind of file
    // object, and the assertions below catch that.
    auto* customers = dynamic_cast<ZubDat*>(list.SacaLst(fx::kClientes));
    auto* byKey = dynamic_cast<ZubIdx*>(list.SacaLst(fx::kIdxClientes));
    ASSERT_NE(customers, nullptr);
    ASSERT_NE(byKey, nullptr);
    EXPECT_EQ(customers->LongReg(), 580);
    EXPECT_EQ(std::string(customers->NameFile()), data + "CLIE.D01");
    EXPECT_EQ(std::string(byKey->NameFile()), data + "CLIE1.X01");
    EXPECT_EQ(byKey->TipoFile(), ZUB_KIND_IDX);
    for (const auto& c : fx::fixtureCustomers()) {
        unsigned record = 0;
        // Index and data file work together: the key gives the record number, and that record must
        // hold the customer's name at offset 6.
        ASSERT_TRUE(byKey->Busca(c.key.c_str(), &record, 0)) << c.key;
        char bytes[580];
        ASSERT_EQ(customers->Lee(record, bytes, 1, 0), 0);
        EXPECT_EQ(std::string(bytes + 6, c.name.size()), c.name);
    }

    // The product index's data file is made with it; the company file is the program
    // folder's, of records numbered from 1.
    EXPECT_NE(list.SacaLst(fx::kProductos), nullptr);
    ZubFil* companies = list.SacaLst(fx::kEmpresas);
    ASSERT_NE(companies, nullptr);
    EXPECT_EQ(companies->TipoFile(), ZUB_KIND_DAT_TXT_ZUB);
    EXPECT_EQ(std::string(companies->NameFile()), program + "empresaw.varo");
    char first[667] = {};
    ASSERT_EQ(companies->Lee(1, first, 1, 0), 0);
    EXPECT_EQ(std::string(first, 5), "    9") << "one company: records 1 to 9";

    // Closing sets the handles to 0 but keeps the objects in the list, so the pointers taken above
    // can still be asked.
    list.CierraTodo(nullptr);
    EXPECT_EQ(customers->GetHandle(), 0);
    EXPECT_EQ(list.SacaLst(fx::kProductos)->GetHandle(), 0) << "made, never opened";
}

// A list readied with the share flag 1 puts its objects into the shared list, and a later list
// takes them from there instead of making its own.
TEST_F(FileList, LendsItsObjectsToAnotherListAndTakesThemBack) {
    const short customersOnly[] = {fx::kClientes, 255};
    LstZubFil shared(customersOnly);
    LstZubFil mine(kCustomersAndCompanies);
    ASSERT_TRUE(mine.ReadyArchs(&shared, 1, ZUB_MODE_SHARED_RW, 0));
    EXPECT_EQ(shared.SacaLst(fx::kClientes), mine.SacaLst(fx::kClientes));

    LstZubFil theirs(customersOnly);
    ASSERT_TRUE(theirs.ReadyArchs(&shared, 1, ZUB_MODE_SHARED_RW, 0));
    EXPECT_EQ(theirs.SacaLst(fx::kClientes), mine.SacaLst(fx::kClientes)) << "one object";

    // With the flag 0 the shared list is passed but not used, so a separate object is made for the
    // same file.
    LstZubFil own(customersOnly);
    ASSERT_TRUE(own.ReadyArchs(&shared, 0, ZUB_MODE_SHARED_RW, 0));
    EXPECT_NE(own.SacaLst(fx::kClientes), mine.SacaLst(fx::kClientes)) << "not sharing";

    // Closing with the shared list given also takes the lent objects out of it, so it no longer
    // hands out a pointer to them.
    mine.CierraTodo(&shared);
    EXPECT_EQ(shared.SacaLst(fx::kClientes), nullptr);
}

// A file the settings put on a server kind, its folder no alias of the engine: its
// database is missing, which is reported, and the list is not ready.
TEST_F(FileList, AFileTheSettingsPutOnAServerKindWithoutAnAliasLeavesTheListNotReady) {
    // SetUp has already loaded the settings, so the changed entry takes effect only through a
    // second LoadConfig. The check on `tipo` proves that it arrived before the list is tried.
    sa::win::IniFile::Options options;
    options.encoding = sa::win::Encoding::Windows1252;
    sa::win::IniFile(program + "ErpWin.01", options).writeString("CLIE", "tipo", "MSSQL");
    ASSERT_TRUE(BaseLib::LoadConfig());
    ASSERT_EQ(BaseLib::arch_sys[fx::kClientes].tipo, ZUB_DRV_MSSQL);

    // Must exist before ReadyArchs, or the error box would not be recorded.
    erptest::Boxes boxes;
    LstZubFil list(kCustomersAndCompanies);
    EXPECT_FALSE(list.ReadyArchs(nullptr, 0, ZUB_MODE_SHARED_RW, 0));
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_NE(boxes.texts[0].find("Error al abrir la base de datos"), std::string::npos)
        << boxes.texts[0];
    // The product index comes after the customer file in the list, so one failure does not stop
    // the files behind it.
    EXPECT_NE(list.SacaLst(fx::kIdxProductos), nullptr) << "the other files are made";
}

}  // namespace
