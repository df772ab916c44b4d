#pragma once

// How the installation reaches the maker's analytics service. Settings of the installation:
// "coletaDadosHabilitada" ("true" when absent; "false" stops every event and the installation
// snapshot), "coletaDadosApiUrl" (HTTPS, ending in a slash; the environment variable
// COLETA_DADOS_API_URL replaces it, as for the other services), "coletaDadosApiKey" and the
// extra trusted CAs of the HTTP client.
namespace ColetaConfiguracao {
bool habilitada();
// Points the transport at this installation's settings, the device information and the
// message log. Idempotent; the event senders call it before their first event.
void instalar();
// Gives the sender its time at exit; what is left is dropped.
void encerrar();
}  // namespace ColetaConfiguracao
