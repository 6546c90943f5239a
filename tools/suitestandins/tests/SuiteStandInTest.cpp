// The suite launcher stand-in as the product's online update service starts it: with
// no update for the product it answers 1 and tells the user so, without naming the
// version file.
#include "suitestandins/SuiteStandIn.h"

#include <gtest/gtest.h>

using namespace sa::standin;

TEST(SuiteLauncherStandIn, WithoutAnUpdateTheServiceSaysThereIsNone) {
    int numero = -1;
    // No suite key in this sandbox's registry: nothing to update.
    suiteLauncher({QStringLiteral("merc1_50.ver")}, &numero);
    EXPECT_EQ(numero, 1);
    // The user is never shown the version file's internal name.
    EXPECT_EQ(updateServiceText(numero), QStringLiteral("No hay actualizaciones disponibles."));
    EXPECT_EQ(updateServiceText(0), QStringLiteral("Se instaló la actualización."));
}
