#pragma once
// Turning a web visitor into an ERP customer (operation 8) and into a row of the
// store's CLIENTES, which takes over the visitor's web login.
//
// The visitor row is locked (edit mode) for the whole posting and posted at the end in
// every case. The customer key is the ERP's when the store and the ERP both number
// customers, else "W" + the visitor number for numbers 1 to 9999, the number itself
// up to 99999 and the visitor's own key otherwise (a key that is not a number counts
// as 0); a duplicate key moves on to the next number. On success one transaction on the store
// database appends the customer, its phonetic keys (CLIEFON) and its change-log entry, clears the
// visitor's login, links the visitor to the customer, makes the caller's changes that
// go with it (`mismaTransaccion`: the hand-over of the visitor's orders) and removes
// the posting's mark; when any of it fails nothing of it stays, and the mark makes a
// repeated posting adopt the ERP customer and do the store's side again.
//
// Safe to repeat (PosteosVaro.h): the customer key is recorded before each write when
// the posting chooses it; a posting that finds a mark left behind looks in the ERP for
// the customer that attempt can have written (under the key it recorded, or any key
// the ERP gave, carrying every field the posting fills from this visitor) and adopts
// it instead of writing a second one.

#include <QString>

#include <functional>

namespace sa::tabledb {
class Table;
}

namespace sa::storeadmin {

// 0 written; −1 nothing written (no such visitor, or declined). A locked visitor and
// a visitor already written throw EUsuarioRed; ERP refusals other than a duplicate
// key throw InterfazError with the link's message.
int GrabaVisitanteVaro(short empresa, const QString& dirExeVaro, const QString& dirBdVaro,
                       int sinUso, const QString& visitante, sa::tabledb::Table& visitantes,
                       sa::tabledb::Table& clientes,
                       const std::function<void()>& mismaTransaccion = {});

namespace posteo {
inline constexpr const char* kVisitanteYaGrabado =
    "El visitante ya fué grabado por otro usuario de la red.";
inline constexpr const char* kClasificacionWeb = "WEBTD";
}  // namespace posteo

}  // namespace sa::storeadmin
