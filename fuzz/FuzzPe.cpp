// PE images (pe/PeResources.h) and version blocks (pe/VersionReader.h): the resource
// tree, every resource's bytes, and the version block read from the same bytes as a
// file (a PE image, or an ELF file with a ".verinfo" section).
#include "FuzzSupport.h"

#include "pe/PeResources.h"
#include "pe/VersionReader.h"

using namespace sa::pe;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(sa::fuzz::bytesOf(data, size));
    try {
        const PeImage image = PeImage::fromBytes(bytes);
        for (const ResourceEntry& e : image.entries()) {
            (void)image.find(e.type, e.name);
            (void)image.names(e.type);
        }
    } catch (const sa::Error&) {
    }
    try {
        const auto file = sa::fuzz::writeScratch("imagen.exe", bytes);
        if (const std::optional<VersionInfo> info = readFileVersion(file)) {
            (void)info->string(VersionInfo::kDefaultBlock, "FileVersion");
            (void)info->query("\\StringFileInfo\\080A04E4\\ProductVersion");
        }
    } catch (const sa::Error&) {
    }
    return 0;
}
