/*
 * Holds the settings menu as one table, built on the first call and handed out by const reference
 * afterwards. Each row passes through a small builder that fills an entry, with its path made by
 * one of two prefix helpers. A second pass then sets the few fields the builder does not take. Row
 * order is menu order, and the controller starts a new group whenever the group number changes, so
 * a new row belongs beside the others of its group.
 */
#include "modules/configuracoes/configuracoes_menu.h"

namespace ConfiguracoesMenu {

namespace {
using V = ConfiguracoesEntrada::Visivel;
using R = ConfiguracoesResumoDto;
// Pages under the hub: "cidade" becomes "/configuracoes/cidade", with no slash at the end.
QString filho(const char* rota) { return QStringLiteral("/configuracoes/") + QString::fromLatin1(rota); }
// Pages with a path of their own: "operador" becomes "/operador/". The closing slash is part of
// the path the route table is asked for.
QString raiz(const char* modulo) { return QLatin1Char('/') + QString::fromLatin1(modulo) + QLatin1Char('/'); }
// A null hab means the entry has no badge. recarregar defaults to false, so a row must ask for the
// summary to be read again.
ConfiguracoesEntrada e(int g, const char* t, QStringList sub, const char* icone, V v, bool R::*hab, QString rota, bool recarregar = false)
{
    ConfiguracoesEntrada x;
    x.grupo = g;
    // Titles and subtitles carry accents and are read as UTF-8; icon names and paths are read as
    // Latin-1 and must stay plain ASCII to come out the same in both.
    x.titulo = QString::fromUtf8(t);
    x.subtitulos = std::move(sub);
    x.icone = QString::fromLatin1(icone);
    x.visivel = v;
    x.habilitado = hab;
    x.rota = std::move(rota);
    x.recarregar = recarregar;
    // The title doubles as the key unless the second pass replaces it. Lookup by key stops at the
    // first match, so two rows with the same title would leave the later one unreachable that way.
    x.key = x.titulo;
    return x;
}
// Subtitles keep the order written in the row. Rows that pass {} instead get an empty list, and
// the controller then leaves the menu item's subtitles unset.
QStringList s(std::initializer_list<const char*> l)
{
    QStringList out;
    for (const char* p : l) out << QString::fromUtf8(p);
    return out;
}
}  // namespace

const std::vector<ConfiguracoesEntrada>& entradas()
{
    // A local static is initialised once, even with several threads calling, and is never changed
    // afterwards, so references and pointers into it stay good while the program runs.
    static const std::vector<ConfiguracoesEntrada> todas = [] {
        // Columns: group, title, subtitles, icon, visibility, badge flag, path, reload. Each row
        // with a badge flag also passes true for reload; without it the badge would keep the value
        // read before its page was opened. Precivo, Pesavio and the device page reload without
        // having a badge. "Nota fiscal" asks only for a company, while the four rows after it also
        // wait for the NF-e record, so the settings page can be reached before that record exists.
        std::vector<ConfiguracoesEntrada> m = {
            e(1, "Dados da empresa", {}, "storefront", V::sempre, nullptr, raiz("dados_empresa")),
            e(1, "Sincronização", s({"Habilitar sincronização entre dispositivos"}), "cloud", V::sempre, &R::sincronizacaoHabilitada,
              filho("base_centralizada"), true),
            e(2, "Usuários", {}, "groups", V::sempre, nullptr, raiz("operador")),
            e(2, "Restrições de acesso", s({"Configurar restrições de acesso a recursos"}), "manage_accounts", V::sempre, nullptr,
              raiz("permissoes")),
            e(2, "Registro de autorizações", s({"Visualizar registro de autorizações e tentativas de acesso a recursos restritos"}),
              "fact_check", V::sempre, nullptr, raiz("log_autenticacao")),
            e(3, "Nota fiscal", s({"NFC-e", "NF-e", "Certificado", "Série e número"}), "settings_ethernet", V::pessoaJuridica,
              &R::nfceHabilitada, raiz("nfe_config"), true),
            e(3, "Configuração fiscal padrão", s({"CSOSN ICMS", "CST PIS/COFINS"}), "receipt", V::fiscalConfigurada, nullptr,
              filho("fiscal/fiscal_saida")),
            e(3, "Inutilização de nota fiscal", s({"Justificar numerações não utilizadas"}), "cancel", V::fiscalConfigurada, nullptr,
              filho("nota_fiscal_inutilizacao")),
            e(3, "Notas fiscais pendentes", s({"Gerenciar notas emitidas em contingência offline"}), "signal_wifi_off",
              V::fiscalConfigurada, nullptr, filho("nota_fiscal_pendente")),
            e(3, "Verificação de NCM", s({"Lista de produtos com NCM inválido"}), "rule", V::fiscalConfigurada, nullptr,
              filho("ncm_produtos_invalidos")),
            e(4, "Vodidoziz Erizizoze", s({"Integração com maquininhas smart POS no caixa"}), "pagamento_integrado", V::sempre,
              &R::pagamentoIntegradoHabilitado, filho("pagamento_integrado_config"), true),
            e(4, "Ordem de Pagamento", s({"Integração com maquininhas smart POS separadas do caixa"}), "ordem_pagamento", V::sempre,
              &R::ordemPagamentoHabilitado, filho("ordem_pagamento_config"), true),
            e(4, "Pix", s({"Pagamentos via QR Code"}), "pix", V::sempre, &R::pixHabilitado, filho("pix_config"), true),
            e(4, "Crediário", s({"Juros", "Multa", "Carência"}), "paid", V::sempre, nullptr, filho("financeiro_config")),
            e(5, "Catálogo Online", s({"Para delivery"}), "catalogo_online", V::sempre, &R::catalogoOnlineHabilitado,
              filho("catalogo_online_menu_digital/catalogo_online"), true),
            e(5, "Menu Digital", s({"Para mesas ou comandas"}), "menu_digital", V::sempre, &R::menuDigitalHabilitado,
              filho("catalogo_online_menu_digital/menu_digital"), true),
            e(5, "Precivo", s({"Integração com o aplicativo Precivo."}), "precivo", V::sempre, nullptr, filho("busca_preco_config"), true),
            e(5, "Pesavio", s({"Integração com aplicativo de pesagem de produtos para restaurantes."}), "pesavio", V::sempre, nullptr,
              filho("pesavio_config"), true),
            e(5, "iFood", {}, "moped", V::sempre, &R::ifoodHabilitado, filho("configuracao_ifood"), true),
            e(5, "Mesas e comandas", s({"Taxas de serviço", "Limite de consumo"}), "table_bar", V::sempre, &R::mesasComandasHabilitado,
              filho("mesas_comandas_config"), true),
            e(5, "Taxas de entrega", {}, "local_shipping", V::sempre, nullptr, filho("taxa_delivery")),
            e(6, "Grupos e subgrupos", {}, "category", V::sempre, nullptr, raiz("prod_grupo")),
            e(6, "Unidades", {}, "straighten", V::sempre, nullptr, raiz("prod_unidade")),
            e(6, "Fornecedores", {}, "factory", V::sempre, nullptr, filho("fornecedor")),
            e(6, "Cidades", {}, "location_on", V::sempre, nullptr, filho("cidade")),
            e(7, "Impressora", s({"Tamanho da bobina", "Aumentar fonte", "Gaveta de dinheiro"}), "print", V::sempre,
              &R::impressoraHabilitada, filho("impressora_config"), true),
            e(7, "Pontos de impressão", s({"Fornalis", "Tamanho da bobina", "Aumentar fonte", "Produtos do ponto de impressão"}),
              "device_hub", V::sempre, nullptr, filho("ponto_impressao_config")),
            e(7, "Comprovantes", s({"Habilitar impressão de comprovantes", "Carnê", "Recibo", "Ticket", "NFC-e"}), "receipt", V::sempre,
              nullptr, filho("config_comprovantes")),
            e(8, "Balança de checkout", s({"Pesagem de produtos"}), "balanca_checkout", V::sempre, &R::balancaCheckoutConfigHabilitado,
              filho("balanca_checkout_config"), true),
            e(8, "Balança etiquetadora",
              s({"Configuração da balança etiquetadora", "Exportar produtos para balança etiquetadora"}), "balanca_etiquetadora",
              V::sempre, &R::configBalancaEtiquetadoraHabilitado, filho("config_balanca_etiquetadora"), true),
            // The page of this installation (screen kept on, the purge of stored XML), mounted by the hub.
            e(9, "Configurações do dispositivo", s({"Manter a tela ligada", "Limpar XMLs de notas fiscais"}), "settings", V::sempre,
              nullptr, filho("configuracao_dispositivo"), true),
            e(9, "Backup", {}, "file_download", V::sempre, nullptr, filho("backup")),
            e(9, "Atualização disponível", {}, "update", V::atualizacao, nullptr, QString()),
        };
        // Rows are found by their exact title, so a title changed in the table must be changed
        // here too, or the row silently loses its extra settings. The loop takes references
        // because it edits the rows in place.
        for (auto& x : m) {
            // This entry is looked up as "btn sincronizacao"; its title no longer works as a key.
            if (x.titulo == QStringLiteral("Sincronização")) x.key = QStringLiteral("btn sincronizacao");
            if (x.titulo == QStringLiteral("Nota fiscal")) {
                // When this page closes, the record is checked again, so the four fiscal rows can
                // appear without the hub being opened anew.
                x.checarNfce = true;
                // "/nfe_config/" from the table is tried first, and "/configuracoes/nfe_config" is
                // used only if that one does not resolve.
                x.rotaAlternativa = filho("nfe_config");
            }
        }
        return m;
    }();
    return todas;
}

}  // namespace ConfiguracoesMenu
