#pragma once
// The default pictures of an installation: bin/Imagenes, the folder that store creation
// copies into every new store, holds the pictures a store's rows name until a picture
// of their own is chosen (imported products: vineta_C.jpg and vineta.jpg; new
// categories: Vineta2.jpg; the store's logo: LOGOTIPO.JPG). The build draws them into the build's program folder
// (build/bin/Imagenes); the installation copies each one it lacks. A picture that is
// there already is kept as it is: the administrator may put the business's own.

#include "mkinstall/Installation.h"

namespace sa::install {

// `o.target` is absolute and its folder bin/ exists. Nothing happens when the build
// drew no pictures.
void installPictures(const Options& o, Report& report);

// Copies each default picture of bin/Imagenes that the store folder's Imagenes lacks
// (a store made before the installation carried them); answers how many it copied.
int fillStorePictures(const Options& o, const std::filesystem::path& storeFolder);

}  // namespace sa::install
