#pragma once

#include <QString>

// Where the shipped assets are: "assets" beside the executable, or the folder named by the
// environment variable QUELVO_ASSETS_DIR (tests and tools point it elsewhere).
namespace AssetsPath {

QString dir();
// `relative` as written in the code, e.g. "load_data/municipios.csv".
QString file(const QString& relative);

}  // namespace AssetsPath
