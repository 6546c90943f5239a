// The exception root: its text, number and detail, and handlers that catch the root.
#include "error/Error.h"

#include <gtest/gtest.h>

namespace {

// Derives from sa::Error but not from sa::UserError; the last test needs that, as its first
// handler has to let this type pass.
class ModuleError : public sa::Error {
public:
    using sa::Error::Error;
};

class ModuleUserError : public sa::UserError {
public:
    using sa::UserError::UserError;
};

}  // namespace

TEST(ErrorRoot, CarriesItsTextNumberAndDetail) {
    const sa::Error plain("the table PRODUCTOS does not exist");
    EXPECT_STREQ(plain.what(), "the table PRODUCTOS does not exist");
    EXPECT_FALSE(plain.hasNumber());
    // number() gives 0 both for a missing number and for a stored 0, so hasNumber() is what tells
    // them apart.
    EXPECT_EQ(plain.number(), 0);
    EXPECT_EQ(plain.detail(), "");

    const sa::UserError numbered("Registro bloqueado por otro usuario.", 10241,
                                 "row 3 of PRODUCTOS is in edit at another station");
    EXPECT_STREQ(numbered.what(), "Registro bloqueado por otro usuario.");
    EXPECT_TRUE(numbered.hasNumber());
    EXPECT_EQ(numbered.number(), 10241);
    EXPECT_EQ(numbered.detail(), "row 3 of PRODUCTOS is in edit at another station");
}

TEST(ErrorRoot, OneHandlerCatchesTheErrorsOfEveryModule) {
    // A generic lambda, as each thrower has a type of its own. The std::string return type copies
    // what() before the exception is destroyed.
    const auto caught = [](auto thrower) -> std::string {
        try {
            thrower();
        } catch (const sa::Error& e) {
            return e.what();
        }
        return "nothing";
    };
    EXPECT_EQ(caught([] { throw ModuleError("engine failure"); }), "engine failure");
    EXPECT_EQ(caught([] { throw ModuleUserError("No hay una tienda abierta."); }),
              "No hay una tienda abierta.");
}

TEST(ErrorRoot, OnlyUserErrorsCarryTheSystemsTextForTheUser) {
    try {
        throw ModuleError("cannot read the file");
    } catch (const sa::UserError&) {
        // Handlers are tried in order, so the narrower sa::UserError has to stand before sa::Error
        // to have a chance at all.
        ADD_FAILURE() << "an engine error taken for a user text";
    } catch (const sa::Error&) {
        SUCCEED();
    }
}
