#include "modules/configuracoes/configuracoes_menu.h"

namespace ConfiguracoesMenu {

std::vector<ConfiguracoesEntrada> entradas(const std::function<bool(const QString&)>& rotaExiste)
{
    const std::vector<ConfiguracoesEntrada> todas = {
        {1, QStringLiteral("Dados da empresa"), {}, QStringLiteral("storefront"), QStringLiteral("/dados_empresa/")},
        {1, QStringLiteral("Sincronização"), {QStringLiteral("Habilitar sincronização entre dispositivos")}, QStringLiteral("cloud"),
         QStringLiteral("/configuracoes/base_centralizada/")},
        {2, QStringLiteral("Usuários"), {}, QStringLiteral("groups"), QStringLiteral("/operador/")},
        {2, QStringLiteral("Restrições de acesso"), {QStringLiteral("Configurar restrições de acesso a recursos")},
         QStringLiteral("manage_accounts"), QStringLiteral("/permissoes/")},
        {2, QStringLiteral("Registro de autorizações"),
         {QStringLiteral("Visualizar registro de autorizações e tentativas de acesso a recursos restritos")}, QStringLiteral("fact_check"),
         QStringLiteral("/log_autenticacao/")},
        {3, QStringLiteral("Nota fiscal"), {QStringLiteral("NFC-e"), QStringLiteral("NF-e"), QStringLiteral("Certificado"), QStringLiteral("Série e número")},
         QStringLiteral("settings_ethernet"), QStringLiteral("/nfe_config/")},
        {4, QStringLiteral("Pix"), {QStringLiteral("Pagamentos via QR Code")}, QStringLiteral("pix"), QStringLiteral("/configuracoes/pix_config/")},
        {4, QStringLiteral("Crediário"), {QStringLiteral("Juros"), QStringLiteral("Multa"), QStringLiteral("Carência")}, QStringLiteral("paid"),
         QStringLiteral("/configuracoes/financeiro_config/")},
        {5, QStringLiteral("Mesas e comandas"), {QStringLiteral("Taxas de serviço"), QStringLiteral("Limite de consumo")},
         QStringLiteral("table_bar"), QStringLiteral("/configuracoes/mesas_comandas_config/")},
        {6, QStringLiteral("Grupos e subgrupos"), {}, QStringLiteral("category"), QStringLiteral("/prod_grupo/")},
        {6, QStringLiteral("Unidades"), {}, QStringLiteral("straighten"), QStringLiteral("/prod_unidade/")},
        {6, QStringLiteral("Fornecedores"), {}, QStringLiteral("factory"), QStringLiteral("/configuracoes/fornecedor/")},
        {6, QStringLiteral("Cidades"), {}, QStringLiteral("location_on"), QStringLiteral("/configuracoes/cidade/")},
        {7, QStringLiteral("Impressora"),
         {QStringLiteral("Tamanho da bobina"), QStringLiteral("Aumentar fonte"), QStringLiteral("Gaveta de dinheiro")},
         QStringLiteral("print"), QStringLiteral("/configuracoes/impressora_config/")},
        // The per-device page, which the hub opens from its module.
        {7, QStringLiteral("Configurações do dispositivo"), {QStringLiteral("Manter tela sempre ativa")}, QStringLiteral("devices"),
         QStringLiteral("/configuracoes/configuracao_dispositivo/")},
        {9, QStringLiteral("Backup"), {}, QStringLiteral("file_download"), QStringLiteral("/configuracoes/backup/")},
    };
    std::vector<ConfiguracoesEntrada> out;
    for (const ConfiguracoesEntrada& e : todas)
        if (rotaExiste && rotaExiste(e.rota)) out.push_back(e);
    return out;
}

}  // namespace ConfiguracoesMenu
