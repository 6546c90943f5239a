// The exports of libCommonUi.so, the suite's common services library: eight C
// functions and two data pointers, with the names the suite's programs bind. No
// exception crosses them: a failure answers the function's documented result. The
// library's own code and the platform code it carries are hidden; a widget program's
// boxes shown by the library go through the library's copy of the message service,
// which registers the widget front when the program has a QApplication.
//
// _ObtenComunDir and _ObtenLogDir assign their text (UTF-8) into the caller's
// variable, a `char*` owned by the caller and shared through the C allocator: the
// library releases the old text with free() and stores a malloc'd copy; the caller
// frees it with free(). _ObtenComunDirOwl writes into a buffer of 262 characters.
#include "commonui/Asistente.h"
#include "commonui/ComunDir.h"
#include "commonui/FrmBuscaComun.h"
#include "commonui/Servicios.h"
#include "ui/WidgetMessages.h"
#include "winqt/QtPaths.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#define COMMONUI_API extern "C" __attribute__((visibility("default")))

using namespace sa::commonui;

// The services object of an information-file call lives on that call's stack: the
// exported pointer stays empty.
extern "C" {
__attribute__((visibility("default"))) TServicios* _Servicios = nullptr;
// The chooser while _LanzaAsistenteComun shows it.
__attribute__((visibility("default"))) TfrmBuscaComun* _frmBuscaComun = nullptr;
}

namespace {

char** asigna(char** variable, const QString& texto) {
    if (!variable)
        return variable;
    const QByteArray bytes = texto.toUtf8();
    char* copia = static_cast<char*>(std::malloc(static_cast<std::size_t>(bytes.size()) + 1));
    if (!copia)
        return variable;
    std::memcpy(copia, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
    std::free(*variable);
    *variable = copia;
    return variable;
}

// The library has its own copy of the message service: in a widget program its boxes
// are widget boxes too.
void preparaCajas() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        sa::ui::installWidgetMessages();
}

QString texto(const char* c) {
    return c ? sa::win::normalizedPath(QString::fromUtf8(c)) : QString();
}

}  // namespace

COMMONUI_API char** _ObtenComunDir(char** variable) {
    try {
        return asigna(variable, ObtenComunDir());
    } catch (...) {
        return asigna(variable, QString::fromUtf8(kNoExisteComun));
    }
}

COMMONUI_API void _LanzaAsistenteComun() {
    try {
        preparaCajas();
        LanzaAsistenteComun(&_frmBuscaComun);
    } catch (...) {
    }
    _frmBuscaComun = nullptr;
}

COMMONUI_API char** _ObtenLogDir(char** variable) {
    try {
        return asigna(variable, ObtenLogDir());
    } catch (...) {
        return asigna(variable, QString::fromUtf8(kNoExisteLog));
    }
}

COMMONUI_API void _LanzaAsistenteBitacora() {
    try {
        preparaCajas();
        LanzaAsistenteBitacora();
    } catch (...) {
    }
}

COMMONUI_API std::int32_t _ObtenComunDirOwl(char* buffer, std::int32_t codigo) {
    try {
        return ObtenDirComunRegistro(buffer, codigo);
    } catch (...) {
        if (!buffer)
            return kSinBuffer;
        buffer[0] = '\0';
        return kSinDirectorio;
    }
}

COMMONUI_API void _MezclaArchivoInfo(const char* aplicacion, const char* archivoInfo) {
    if (!aplicacion)
        return;
    try {
        TServicios servicios;
        servicios.MezclaArchivoInfo(texto(aplicacion), texto(archivoInfo));
    } catch (...) {
        // The file is saved atomically: a failed merge leaves it as it was.
    }
}

COMMONUI_API bool _DesinstalaArchivoInfo(const char* aplicacion) {
    if (!aplicacion)
        return false;
    try {
        TServicios servicios;
        return servicios.DesinstalaArchivoInfo(texto(aplicacion));
    } catch (...) {
        return false;
    }
}

COMMONUI_API bool _DevuelveServicio(const void* consulta, void* respuesta) {
    try {
        TServicios servicios;
        return servicios.DevuelveServicio(static_cast<const unsigned char*>(consulta),
                                          static_cast<unsigned char*>(respuesta));
    } catch (...) {
        return false;
    }
}
