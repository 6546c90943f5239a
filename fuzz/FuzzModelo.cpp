// The model package TModelo.pqt (modelo/Paquete.h): header, directory, entries and
// their unpacking into a store folder. The version and the check value are set right
// before the bytes are read, so that the fuzzer gets past them to the directory.
#include "FuzzSupport.h"

#include "modelo/Crc32.h"
#include "modelo/Paquete.h"
#include "tabledb/TableDb.h"

#include <QString>

using namespace sa::modelo;

namespace {

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (bytes.size() >= kTamEncabezado) {
        bytes[0] = static_cast<char>(kVersionMayor);
        bytes[1] = static_cast<char>(kVersionMenor);
        bytes[2] = static_cast<char>(kCompilacion);
        const std::uint32_t crc = CrcDelPaquete(bytes);
        for (int i = 0; i < 4; ++i)
            bytes[kPosicionCrc + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    }
    // One store folder with its (empty) database for the whole run: unpacking never
    // replaces a table, and files it writes are replaced by the next input's.
    static sa::tabledb::Session session(QStringLiteral("FuzzModelo"));
    static const std::filesystem::path store = [] {
        const std::filesystem::path folder = sa::fuzz::freshFolder("tienda");
        sa::tabledb::Database(session, q(folder), sa::tabledb::Database::Mode::OpenOrCreate);
        return folder;
    }();
    try {
        const auto file = sa::fuzz::writeScratch(
            kNombrePaquete, {bytes.constData(), static_cast<std::size_t>(bytes.size())});
        const TPaquete paquete(q(file));
        for (int i = 0; i < paquete.Cuenta(); ++i) {
            (void)paquete.Nombre(i);
            (void)paquete.Contenido(i);
        }
        paquete.Desempaca(q(store), session);
    } catch (const sa::Error&) {
    }
    return 0;
}
