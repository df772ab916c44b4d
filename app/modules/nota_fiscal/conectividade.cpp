/*
 * Forwards the online check to ConnectivityUtils, behind the IConectividade interface.
 */
#include "modules/nota_fiscal/conectividade.h"

#include "utilvano/connectivity/connectivity_utils.h"

bool ConectividadeSistema::isOnline() { return ConnectivityUtils::isOnline(); }
