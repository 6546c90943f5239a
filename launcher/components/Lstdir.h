#pragma once
// TLstdir: the network directory chooser.
//
// On Windows it turned a network (UNC) directory into a path on a mapped drive
// letter, connecting the share to a free letter when needed, and told the share behind
// a drive path. Drive letters and share connections do not exist here: a network name
// reaches a folder only through a fixed mapping of share roots to local folders (where
// the shares are mounted), kept in the machine registry under kSharesKey, one value
// per share, named by the share root ("\\srv\datos") and holding the folder
// ("/mnt/datos"). Nothing is connected or disconnected at run time:
// - `fVerificaDir` gives a network directory (beginning with two "\" or two "/") the
//   folder its share is mapped to; a share without a mapping cannot be connected
//   (NoHayConexion). A directory that does not exist becomes the process's current
//   folder (NoExisteDirectorio), as it did, so callers compare the answer against
//   their own expectation.
// - `fObtenUnc` gives the share (in "/" form, "//srv/datos") whose folder holds
//   `Directorio`, and `RutaUnc` the directory in network form; a folder outside every
//   share gives UncError with ERROR_NOT_CONNECTED and empty texts.
// - `Desconectar` always fails (NoDesconectar): there is no connection to cancel.
// `Ejecuta` shows the dialog TfrmLstdir (components/FrmLstdir.h) to choose a folder.

#include "win/NetworkPaths.h"

#include <QString>
#include <functional>
#include <vector>

namespace sa::launcher {

// One mapped share: its root in "/" form ("//srv/datos") and its local folder.
struct NetworkShare {
    QString root;
    QString folder;
};

class TLstdir {
public:
    static constexpr const char* kSharesKey = sa::win::kSharesKey;
    static constexpr int kErrorNotConnected = 2250;

    // The mapping from the machine registry.
    TLstdir();
    explicit TLstdir(std::vector<NetworkShare> shares);
    virtual ~TLstdir() = default;

    static std::vector<NetworkShare> readShares();

    QString Directorio;
    QString Titulo;
    bool WantEvents = false;
    // Kept for the callers that set them: no connection is made here.
    bool PreguntarPwd = true;
    bool RecordarConexion = false;
    const QString& Unc() const { return m_unc; }
    const QString& RutaUnc() const { return m_rutaUnc; }

    std::function<void(int code)> OnUncError;
    std::function<void(const QString& path)> OnNoExisteDirectorio;
    std::function<void(const QString& path)> OnNoHayConexion;
    std::function<void(const QString& path)> OnNoDesconectar;

    // fVerificaDir, then Directorio; empty when something throws.
    QString DameRuta();
    // Shows the dialog; true when the user accepted.
    bool Ejecuta();
    bool Desconectar(const QString& name, bool force);
    void fVerificaDir();
    void fObtenUnc();

    // `path` with "\" turned into "/" when it is a network path (two leading
    // separators), else unchanged.
    static QString networkForm(const QString& path);

protected:
    virtual void UncError(int code);
    virtual void NoExisteDirectorio(const QString& path);
    virtual void NoHayConexion(const QString& path);
    virtual void NoDesconectar(const QString& path);

private:
    std::vector<NetworkShare> m_shares;
    QString m_unc;
    QString m_rutaUnc;
};

}  // namespace sa::launcher
