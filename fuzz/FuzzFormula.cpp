// The freight-formula language (formulas/FC.h): a text compiled and evaluated with a
// library of aliases and user functions, unknown names allowed.
#include "FuzzSupport.h"

#include "formulas/FC.h"
#include "formulas/FCLib.h"

#include <string>

using namespace sa::formulas;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TFormulaLib lib;
    static const bool listo = [] {
        // B stands for itself and G calls itself, so a text that uses them meets a definition
        // referring back to itself.
        lib.Aliases().SetItems({"A", "%1*2", "B", "B"});
        lib.Functions().SetItems({"F", "%0+%1", "G", "G(%0)"});
        return true;
    }();
    (void)listo;
    const std::string text(sa::fuzz::bytesOf(data, size));
    const long double args[] = {1.5L, -2, 0, 1E300L};
    // Each pass has its own compiler, so the bare run leaves nothing behind for the run with the
    // library.
    for (bool conLibreria : {false, true}) {
        TFormulaCompilerE formula;
        if (conLibreria) {
            formula.SetLib(&lib);
            formula.SetUnknownNames(true);
            formula.SetOnVariable([](const std::string&) { return 2.0L; });
            formula.SetOnFunction([](const std::string&, std::span<const long double> x) {
                // A call without arguments comes as an empty span, where x[0] would be out of
                // bounds.
                return x.empty() ? 0.0L : x[0];
            });
        }
        try {
            // Evaluation runs only once Compile has returned 0.
            if (formula.Compile(text) == 0)
                (void)formula.Evaluate(args);
        } catch (const EFCError&) {
        } catch (const FloatError&) {
        }
    }
    return 0;
}
