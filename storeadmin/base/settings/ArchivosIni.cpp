/*
 * Maps three small settings files to typed values, each class holding one QtIniFile opened by
 * abreIni on the folder it is given. Single values go straight through that object; values that
 * belong together are read from one loaded document and written in one update. Registry root names
 * are stored as text and turned into a RootKey when the install key is read.
 */
#include "settings/ArchivosIni.h"

#include "settings/IniComun.h"

namespace sa::storeadmin {

using namespace detail;
using sa::win::IniDocument;
using sa::win::RootKey;

RootKey RaizDeNombre(const QString& nombre) {
    QString n = nombre.trimmed();
    for (RootKey root :
         {RootKey::LocalMachine, RootKey::ClassesRoot, RootKey::CurrentUser, RootKey::Users})
        if (n.compare(sa::win::toQString(sa::win::rootKeyName(root)), Qt::CaseInsensitive) == 0)
            return root;
    // Reached by an empty or misspelled name too, so a typing error gives no failure but a
    // different root.
    return RootKey::CurrentConfig;
}

// ---------------------------------------------------------------------------

namespace {
const char* const kRegistro = "REGISTRO";
}

QString SuiteConfigIni::LlavePredeterminada() {
    return QStringLiteral("Software\\TOLVANE\\TOLVANE-Mercalo Comercio Electrónico 2.0\\2.00.0.0");
}

SuiteConfigIni::SuiteConfigIni(const QString& programFolder)
    : m_ini(abreIni(programFolder, kNombre)) {}

QString SuiteConfigIni::Raiz() const {
    return m_ini.readString(kRegistro, "raiz", QString::fromLatin1(kRaizPredeterminada));
}

QString SuiteConfigIni::Llave() const {
    return m_ini.readString(kRegistro, "llave", LlavePredeterminada());
}

// Both values come from one load, so they belong to the same state of the file, which separate
// calls to Raiz and Llave do not ensure. A missing root name takes the default and gives
// LocalMachine, while a present but unknown one gives CurrentConfig.
InstallKeyPath SuiteConfigIni::Instalacion() const {
    IniDocument doc = m_ini.file().load();
    InstallKeyPath llave;
    llave.raiz = RaizDeNombre(texto(doc, kRegistro, "raiz", kRaizPredeterminada));
    llave.llave = texto(doc, kRegistro, "llave", LlavePredeterminada());
    return llave;
}

// One update writes the pair, so that a reader does not combine a new root with an old path. The
// root name is stored as given, without passing through RaizDeNombre.
void SuiteConfigIni::GrabaInstalacion(const QString& raiz, const QString& llave) {
    m_ini.update([&](IniDocument& doc) {
        pon(doc, kRegistro, "raiz", raiz);
        pon(doc, kRegistro, "llave", llave);
    });
}

// ---------------------------------------------------------------------------

namespace {
const char* const kSecuencia = "SECUENCIA";
const char* const kPaso = "PASO";
}  // namespace

TraduceIni::TraduceIni(const QString& storeFolder) : m_ini(abreIni(storeFolder, kNombre)) {}

// The flag name is used directly as the key, so a misspelled name is not reported and simply reads
// as false.
bool TraduceIni::Secuencia(const QString& bandera) const {
    return m_ini.readBool(kSecuencia, bandera, false);
}

void TraduceIni::SetSecuencia(const QString& bandera, bool value) {
    m_ini.writeBool(kSecuencia, bandera, value);
}

int TraduceIni::Paso() const {
    return m_ini.readInteger(kPaso, "NUM", 0);
}

void TraduceIni::SetPaso(int paso) {
    m_ini.writeInteger(kPaso, "NUM", paso);
}

// ---------------------------------------------------------------------------

namespace {
const char* const kEstilo = "Estilo";
const char* const kProporciones = "Proporciones";
}  // namespace

EstiloIni::EstiloIni(const QString& templateFolder) : m_ini(abreIni(templateFolder, kNombre)) {}

Estilo EstiloIni::Lee() const {
    IniDocument doc = m_ini.file().load();
    Estilo e;
    e.clave = texto(doc, kEstilo, "Clave");
    e.descripcion = texto(doc, kEstilo, "Descripcion");
    // The defaults are the initial values of Estilo itself, so they are kept in one place: without
    // the section, the result has logo "1.3", height 50 and width 80.
    e.logo = texto(doc, kProporciones, "Logo", e.logo);
    e.altoLogo = entero(doc, kProporciones, "AltoLogo", e.altoLogo);
    e.anchoLogo = entero(doc, kProporciones, "AnchoLogo", e.anchoLogo);
    return e;
}

// Writes all five keys, so defaults that Lee filled in become stored values: a file without
// AltoLogo holds 50 there after being read and saved.
void EstiloIni::Graba(const Estilo& e) {
    m_ini.update([&](IniDocument& doc) {
        pon(doc, kEstilo, "Clave", e.clave);
        pon(doc, kEstilo, "Descripcion", e.descripcion);
        pon(doc, kProporciones, "Logo", e.logo);
        pon(doc, kProporciones, "AltoLogo", e.altoLogo);
        pon(doc, kProporciones, "AnchoLogo", e.anchoLogo);
    });
}

}  // namespace sa::storeadmin
