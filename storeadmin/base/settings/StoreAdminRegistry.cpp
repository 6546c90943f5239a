#include "settings/StoreAdminRegistry.h"

#include "winqt/QtPaths.h"

namespace sa::storeadmin {

using sa::win::RegistryError;
using sa::win::RegistryHive;
using sa::win::RegistryKey;
using sa::win::RegistryValue;
using sa::win::RootKey;
using sa::win::toQString;
using sa::win::toStdString;

// ---------------------------------------------------------------------------
// Install key

InstallKey::InstallKey(const QString& programFolder)
    : m_llave(SuiteConfigIni(programFolder).Instalacion()) {}

InstallKey::InstallKey(const InstallKeyPath& llave) : m_llave(llave) {}

bool InstallKey::Existe() const {
    return RegistryKey(m_llave.raiz, m_llave.llave).exists();
}

std::optional<QString> InstallKey::lee(const QString& nombre) const {
    return RegistryKey(m_llave.raiz, m_llave.llave).readString(nombre);
}

bool InstallKey::graba(const QString& nombre, const QString& valor) {
    // The key is opened without creating it: a missing key skips the write.
    std::string path = sa::win::hivePath(m_llave.raiz, toStdString(m_llave.llave));
    bool written = false;
    sa::win::updateHive(m_llave.raiz, [&](RegistryHive& hive) {
        if (!hive.keyExists(path) || path.empty())
            return;
        hive.setValue(path, toStdString(nombre), RegistryValue::string(toStdString(valor)));
        written = true;
    });
    return written;
}

std::optional<QString> InstallKey::TiendaActiva() const {
    return lee("TiendaActiva");
}

bool InstallKey::SetTiendaActiva(int tienda) {
    return graba("TiendaActiva", QString::number(tienda));
}

std::optional<int> InstallKey::CierraTiendaActiva() {
    std::string path = sa::win::hivePath(m_llave.raiz, toStdString(m_llave.llave));
    std::optional<int> held;
    sa::win::updateHive(m_llave.raiz, [&](RegistryHive& hive) {
        auto value = hive.value(path, "TiendaActiva");
        if (!value)
            return;
        if (value->type == sa::win::RegistryType::String) {
            auto number = sa::win::parseIniInteger(value->text);
            if (number)
                held = *number;
        }
        hive.setValue(path, "TiendaActiva", RegistryValue::string("-1"));
    });
    return held;
}

std::optional<QString> InstallKey::PrimeraVez() const {
    return lee("PrimeraVez");
}

bool InstallKey::SetPrimeraVez(const QString& valor) {
    return graba("PrimeraVez", valor);
}

std::optional<QString> InstallKey::RutaSistema() const {
    auto ruta = lee("RutaSistema");
    if (ruta)
        return sa::win::normalizedPath(*ruta);
    return ruta;
}

bool InstallKey::SetRutaSistema(const QString& folder) {
    return graba("RutaSistema", folder);
}

std::optional<QString> InstallKey::CambiaFormatoBD() const {
    return lee("CambiaFormatoBD");
}

bool InstallKey::SetCambiaFormatoBD(const QString& valor) {
    return graba("CambiaFormatoBD", valor);
}

QStringList InstallKey::TiendasPorTraducir() const {
    return lee("TiendasPorTraducir").value_or(QString()).split(u',', Qt::SkipEmptyParts);
}

bool InstallKey::SetTiendasPorTraducir(const QStringList& claves) {
    return graba("TiendasPorTraducir", claves.join(u','));
}

// ---------------------------------------------------------------------------
// The current user's key

QString LlaveUsuario(const QString& subllave) {
    QString llave = QString::fromLatin1(kLlaveUsuario);
    if (!subllave.isEmpty())
        llave += QLatin1Char('\\') + subllave;
    return llave;
}

QStringList ModulosStoreAdmin() {
    return {"Pedidos", "Inventarios", "Clientes", "Vendedores", "Visitantes", "Zonas"};
}

QStringList BotonesModulo(const QString& modulo) {
    static const QList<QPair<QString, QStringList>> botones = {
        {"Pedidos",
         {"Correo", "Guardar", "Copiar", "Buscar", "Restaurar", "Pagar", "Detalle", "Eliminar"}},
        {"Inventarios",
         {"Detalle", "NvaCat", "Copiar", "Pegar", "Cortar", "Buscar", "Clasificar", "Importar",
          "Agrupa", "Subir", "Bajar"}},
        {"Clientes",
         {"EnvCorreo", "Guardar", "Copiar", "Buscar", "Restaurar", "Importar", "Eliminar",
          "Detalle"}},
        {"Vendedores",
         {"EnvCorreo", "Guardar", "Copiar", "Buscar", "Restaurar", "Importar", "Detalle"}},
        {"Visitantes",
         {"EnvCorreo", "Guardar", "Copiar", "Buscar", "Restaurar", "EnviarVaro", "Eliminar",
          "Detalle"}},
        {"Zonas", {"Agregar", "Editar", "Eliminar", "Redefinir", "NuevaZona"}},
    };
    for (const auto& [nombre, lista] : botones)
        if (nombre.compare(modulo, Qt::CaseInsensitive) == 0)
            return lista;
    return {};
}

std::optional<QString> ValorUsuarioPredeterminado(const QString& subllave, const QString& valor) {
    const QString llave = sa::win::toQString(sa::win::normalizeKeyPath(toStdString(subllave)));
    auto is = [](const QString& a, const char* b) {
        return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
    };
    const QString fuente = QStringLiteral("1|clWindowText|-11|MS Sans Serif|fpDefault|8|[]");
    const QString verdadero = QStringLiteral("True");
    const QString falso = QStringLiteral("False");

    if (is(llave, "Principal")) {
        static const QList<QPair<const char*, const char*>> ventana = {
            {"frmIzq", "0"},
            {"frmSup", "0"},
            {"frmAlto", "462"},
            {"frmAncho", "739"},
            {"frmEstado", "wsMaximized"}};
        for (const auto& [nombre, defecto] : ventana)
            if (is(valor, nombre))
                return QString::fromLatin1(defecto);
        return std::nullopt;
    }
    if (is(llave, "General\\TBar")) {
        for (const char* nombre :
             {"AlineaTBar", "MuestraCaptionTbar", "VisibleTBar", "TamanoTBar",
              "TamanoBotonVerModulos", "TamanoBotonAbrirTienda", "TamanoBotonNuevaTienda",
              "TamanoBotonCerrarTienda", "TamanoBotonProcesos", "TamanoBotonMonitorear"})
            if (is(valor, nombre))
                return verdadero;
        for (const char* nombre : {"AltoImagenN", "AnchoImagenN", "AltoImagenR", "AnchoImagenR"})
            if (is(valor, nombre))
                return QStringLiteral("16");
        return std::nullopt;
    }
    if (is(llave, "Pedidos\\Listado"))
        return valor.startsWith(QLatin1String("Font"), Qt::CaseInsensitive)
                   ? std::optional<QString>(fuente)
                   : std::nullopt;
    if (is(llave, "Control_Archivos")) {
        static const QList<QPair<const char*, const char*>> control = {
            {"VistaTiendas", "vsSmallIcon"},
            {"VistaTablas", "vsSmallIcon"},
            {"VistaIconosGrandes_PopupMenu", "False"},
            {"VistaIconosSmalls_PopupMenu", "True"},
            {"VistaDetalles_PopupMenu", "False"},
            {"VistaIconosGrandesTienda_PopupMenu", "False"},
            {"VistaIconosPekeniosTienda_PopupMenu", "True"},
            {"VistaDetallesTienda_PopupMenu", "False"},
            {"VistaIconosGrandesTablas_PopupMenu", "False"},
            {"VistaIconosPekeniosTablas_PopupMenu", "True"},
            {"VistaDetallesTablas_PopupMenu", "False"},
            {"AltoForma", "450"},
            {"AnchoForma", "600"}};
        for (const auto& [nombre, defecto] : control)
            if (is(valor, nombre))
                return QString::fromLatin1(defecto);
        return std::nullopt;
    }

    // module\TBar and module\OpEntorno
    int corte = llave.indexOf(QLatin1Char('\\'));
    if (corte < 0)
        return std::nullopt;
    QString modulo = llave.left(corte);
    QString resto = llave.mid(corte + 1);
    bool esModulo = false;
    for (const QString& m : ModulosStoreAdmin())
        esModulo = esModulo || m.compare(modulo, Qt::CaseInsensitive) == 0;
    if (is(resto, "OpEntorno") && (esModulo || is(modulo, "General"))) {
        for (const char* nombre : {"ChecaConfTBar", "HabilitaEtiqIc", "HabilitaEtiqTxt",
                                   "HabilitaCmbIc", "HabilitaCmbtxt"})
            if (is(valor, nombre))
                return verdadero;
        if (is(valor, "ItemCmbIcono") || is(valor, "ItemCmbTexto"))
            return QStringLiteral("1");
        if (is(modulo, "Pedidos") && valor.startsWith(QLatin1String("Font"), Qt::CaseInsensitive))
            return fuente;
        return std::nullopt;
    }
    if (is(resto, "TBar") && esModulo) {
        if (is(valor, "AlturaScroller") && is(modulo, "Pedidos"))
            return QStringLiteral("36");
        if (is(valor, "AlturaScroller") && is(modulo, "Inventarios"))
            return QStringLiteral("44");
        for (const QString& boton : BotonesModulo(modulo)) {
            if (valor.compare(QStringLiteral("TamanoBoton") + boton, Qt::CaseInsensitive) != 0)
                continue;
            bool restaura = boton == QLatin1String("Restaurar") &&
                            (is(modulo, "Clientes") || is(modulo, "Vendedores"));
            return restaura ? falso : verdadero;
        }
    }
    return std::nullopt;
}

QString LeeValorUsuario(const QString& subllave, const QString& valor,
                        const QString& defaultValue) {
    if (auto texto = RegistryKey(RootKey::CurrentUser, LlaveUsuario(subllave)).readString(valor))
        return *texto;
    return ValorUsuarioPredeterminado(subllave, valor).value_or(defaultValue);
}

void GrabaValorUsuario(const QString& subllave, const QString& valor, const QString& texto) {
    RegistryKey(RootKey::CurrentUser, LlaveUsuario(subllave)).writeString(valor, texto);
}

// ---------------------------------------------------------------------------

bool LeeGrabaBandera(const QString& nombre, int modo, bool valor) {
    const std::string path = toStdString(LlaveUsuario(QStringLiteral("General")));
    if (modo == kModoGraba) {
        sa::win::setRegistryValue(RootKey::CurrentUser, path, toStdString(nombre),
                                  RegistryValue::dword(valor ? 1 : 0));
        return false;
    }
    try {
        if (modo != kModoLee) {
            sa::win::createRegistryKey(RootKey::CurrentUser, path);
            return false;
        }
        bool answer = true;
        sa::win::updateHive(RootKey::CurrentUser, [&](RegistryHive& hive) {
            hive.createKey(path);
            if (!hive.valueNames(path).empty()) {
                auto value = hive.value(path, toStdString(nombre));
                if (value && value->type == sa::win::RegistryType::DWord) {
                    answer = value->number != 0;
                    return;
                }
            }
            hive.setValue(path, kBanderaErpSync, RegistryValue::dword(1));
            hive.setValue(path, kBanderaWebSync, RegistryValue::dword(1));
            answer = true;
        });
        return answer;
    } catch (const RegistryError&) {
        return modo == kModoLee;
    }
}

}  // namespace sa::storeadmin
