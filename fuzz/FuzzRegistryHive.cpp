// Registry hive files (win/RegistryHive.h): every key and value read back (the first 32
// levels), the hive written as text and parsed again. The seeds hold deep and long key
// paths (20000 levels, 512 levels of names of 255 characters, a name of 3000): a hive
// whose every key path cost its square in memory is found with -rss_limit_mb.
#include "FuzzSupport.h"

#include "win/RegistryHive.h"

#include <functional>

using namespace sa::win;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        std::vector<std::string> problems;
        RegistryHive hive = RegistryHive::parse(sa::fuzz::bytesOf(data, size), &problems);
        std::function<void(const std::string&, int)> walk = [&](const std::string& path,
                                                                int depth) {
            for (const std::string& name : hive.valueNames(path))
                (void)hive.value(path, name);
            if (depth < 32)
                for (const std::string& sub : hive.subKeyNames(path))
                    walk(path.empty() ? sub : path + "\\" + sub, depth + 1);
        };
        walk(std::string(), 0);
        hive.setValue("Software\\Fuzz", "Valor", RegistryValue::string("x"));
        (void)RegistryHive::parse(hive.text());
    } catch (const sa::Error&) {
    }
    return 0;
}
