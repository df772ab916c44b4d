#pragma once

#include <QString>

// The application's version, as the build names it (the project version).
QString versaoAplicativo();
