/*
 * Returns the version text compiled in through the QUELVO_APP_VERSION macro.
 */
#include "shared/utils/versao_aplicativo.h"

QString versaoAplicativo() { return QStringLiteral(QUELVO_APP_VERSION); }
