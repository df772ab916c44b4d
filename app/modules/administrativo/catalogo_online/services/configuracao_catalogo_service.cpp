/*
 * Saves the catalogue settings and keeps what depends on them in step: the registered subdomain,
 * the sound alert, the order poller and the central database. A save validates first, then
 * compares the stored record with the new one to plan the subdomain calls, makes those calls,
 * stores the record, and at last adjusts alert and poller. Remote calls are not covered by a
 * database transaction, so a failure is undone by opposite calls. The same service moves the order
 * pointer and writes the per-channel product flags, and a separate class checks that an enabled
 * catalogue keeps a payment method.
 */
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"

#include <QUrl>

#include <nlohmann/json.hpp>

#include "modules/administrativo/catalogo_online/exceptions/catalogo_formas_pagamento_exception.h"
#include "modules/administrativo/catalogo_online/utils/validator_subdominio.h"
#include "modules/integracoes/delivery/services/aviso_sonoro.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/poller_catalogo_online.h"
#include "modules/produto/services/produto_service.h"
#include "shared/api/api_exception.h"
#include "shared/api/catalogo_online_api.h"
#include "shared/api/service_urls.h"
#include "shared/services/logger.h"
#include "shared/sqflite/db_time.h"

using JsonDominio = nlohmann::ordered_json;

namespace catalogo_servico_detalhe {

// Encodes reserved characters so that the text stays one path segment: "a/b" becomes "a%2Fb" and
// cannot add a level to the address.
QString segmentoDominio(const QString& texto) { return QString::fromLatin1(QUrl::toPercentEncoding(texto)); }

std::optional<QString> subNaoVazio(const std::optional<QString>& t)
{
    if (!t || t->isEmpty()) return std::nullopt;
    return t;
}

// Only logs, so that a failed undo does not hide the error that made it necessary.
void registrarFalhaCompensacao(const std::exception& e, const QString& oque)
{
    Logger::saveLogFile(QStringLiteral("Catálogo Online: não foi possível %1: %2").arg(oque, QString::fromUtf8(e.what())),
                        Logger::currentStackTrace());
}

}  // namespace catalogo_servico_detalhe
using namespace catalogo_servico_detalhe;

// Lays the pending changes over the stored methods and refuses the result if no method is left.
// For example, with the catalogue on, its own list empty and the digital account off, a change
// that turns PIX off throws.
void ConfiguracaoCatalogoFormasPagamentoService::validarFormasPagamento(const Mudancas& m) const
{
    // A save that leaves the catalogue off needs no payment method, so the stored state is not
    // even read.
    if (m.catalogoDto && !m.catalogoDto->habilitado) return;
    ConfiguracaoCatalogoFormasPagamentoDto formas = repository_->getConfigCatalogoFormasPagamento();
    // The stored flag may still be off while the pending record turns it on, so both are looked at
    // before the check is skipped.
    if (!formas.catalogoOnlineHabilitado && !(m.catalogoDto && m.catalogoDto->habilitado)) return;
    if (m.catalogoDto) formas.formasPagamentoCatalogo = m.catalogoDto->formasPagamentoEntregaRetirada;
    // An absent value keeps what is stored, while a present false replaces it with an empty list;
    // the two must not be mixed up.
    if (m.pixCatalogoHabilitado)
        formas.formasPagamentoPix = *m.pixCatalogoHabilitado ? std::vector{EnumCatalogoFormaPagamento::pix}
                                                             : std::vector<EnumCatalogoFormaPagamento>{};
    if (m.contaDigital)
        formas.formasPagamentoContaDigital = m.contaDigital->first ? m.contaDigital->second : std::vector<EnumCatalogoFormaPagamento>{};
    if (formas.nenhumaFormaPagamentoHabilitada()) throw NenhumaFormaPagamentoCatalogoOnlineException();
}

// Bases are initialised before members, so d.repository is read for the base before d is moved
// into d_.
ConfiguracaoCatalogoService::ConfiguracaoCatalogoService(Dependencias d)
    : BaseService<ConfiguracaoCatalogoDto>(d.repository), d_(std::move(d))
{
    if (!d_.formasPagamento) d_.formasPagamento = std::make_shared<ConfiguracaoCatalogoFormasPagamentoService>(d_.repository);
}

ICatalogoOnlineSincService& ConfiguracaoCatalogoService::sinc() const
{
    if (!d_.sinc)
        throw AppException(QStringLiteral(
            "A sincronização das configurações do Catálogo Online com a base centralizada não está disponível."));
    return *d_.sinc;
}

// Decides the remote calls without making them. From "loja" on to "nova" on, it registers "nova"
// and removes "loja"; from "loja" on to "loja" off, it only removes; from "loja" off to "loja" on,
// it only registers.
ConfiguracaoCatalogoService::PlanoSubdominio ConfiguracaoCatalogoService::planoSubdominio(
    const std::optional<ConfiguracaoCatalogoDto>& anterior, const ConfiguracaoCatalogoDto& novo)
{
    PlanoSubdominio plano;
    // No previous record is a state of its own, equal to neither on nor off.
    const std::optional<bool> estadoAnterior =
        anterior ? std::optional<bool>(anterior->habilitado ? true : anterior->menuDigitalHabilitado) : std::nullopt;
    const bool estadoNovo = novo.algumCanalHabilitado();
    const std::optional<QString> subAnterior = anterior ? anterior->subdominio : std::nullopt;
    // Nothing changed in state or name, so an ordinary save makes no subdomain registration or
    // removal.
    if (estadoAnterior == std::optional<bool>(estadoNovo) && subAnterior == novo.subdominio) return plano;
    if (novo.subdominio && estadoNovo) plano.registrar = novo.subdominio;
    if (anterior && subNaoVazio(anterior->subdominio)) {
        // The old name is kept only if it is also the new one and a channel is on; otherwise the
        // plan would remove the name it has just registered.
        if (!(anterior->subdominio == novo.subdominio && estadoNovo)) plano.remover = anterior->subdominio;
    }
    return plano;
}

// Chooses the step from the current state without touching the poller. The result manter means no
// change, so a stopped poller stays stopped: with another device's id and nothing running, the
// answer is manter.
ConfiguracaoCatalogoService::AcaoPoller ConfiguracaoCatalogoService::acaoPoller(bool baseAtiva, bool ligado, bool rodando,
                                                                                const QString& idPolling, const QString& idDispositivo)
{
    // A device may start polling under its own id or under the default one, which names no
    // particular device.
    if (baseAtiva && ligado && !rodando && (idPolling == idDispositivo || idPolling == BaseCentralizadaContext::kIdDispositivoPadrao))
        return AcaoPoller::iniciar;
    // A running poller goes on only while the base is active, a channel is on and the id is
    // exactly this device's; if one of them fails, it stops.
    if (rodando) return baseAtiva && ligado && idPolling == idDispositivo ? AcaoPoller::manter : AcaoPoller::parar;
    return AcaoPoller::manter;
}

// Goes from cheap to costly: blank text, then the naming rules, and only then a request to the
// service. Each failure throws, so returning means that the name can be used.
void ConfiguracaoCatalogoService::validarSubdominio(const QString& subdominio)
{
    if (subdominio.trimmed().isEmpty()) throw AppException(QStringLiteral("Informe um subdomínio."));
    if (const auto erro = ValidatorSubdominio::validate(subdominio); erro && !erro->trimmed().isEmpty()) throw AppException(*erro);
    if (!subdominioDisponivel(subdominio))
        throw AppException(QStringLiteral("O subdomínio \"%1\" já está em uso.").arg(subdominio));
}

bool ConfiguracaoCatalogoService::subdominioDisponivel(const QString& subdominio)
{
    const QString sub = ValidatorSubdominio::paraEndereco(subdominio);
    const JsonDominio r = CatalogoOnlineApi().get(QStringLiteral("domains/available/") + segmentoDominio(sub));
    // An answer without a boolean is reported as a failed check, not taken as free or as in use.
    if (!r.is_object() || !r.contains("available") || !r["available"].is_boolean())
        throw AppException(QStringLiteral("Não foi possível verificar a disponibilidade da página."));
    return r["available"].get<bool>();
}

// Ties the name to the address of the central database and to the company's tax number. Without
// company data the number is sent as an explicit null, so the field is still present.
void ConfiguracaoCatalogoService::registrarSubdominio(const QString& subdominio)
{
    const QString sub = ValidatorSubdominio::paraEndereco(subdominio);
    const std::optional<DadosEmpresaDto> empresa = d_.dadosEmpresa ? d_.dadosEmpresa() : std::nullopt;
    JsonDominio corpo = JsonDominio::object();
    corpo["Subdominio"] = sub.toStdString();
    corpo["BaseUrl"] = ServiceUrls::baseCentralizadaApiUrl().toStdString();
    if (empresa && empresa->cpfCnpj) corpo["CpfCnpj"] = empresa->cpfCnpj->toStdString();
    else corpo["CpfCnpj"] = nullptr;
    corpo["Licenca"] = "";
    const JsonDominio r = CatalogoOnlineApi().post(corpo);
    // The reply must repeat the field Subdominio; any other answer counts as a failed
    // registration, even if the request itself did not throw.
    if (!r.is_object() || !r.contains("Subdominio")) throw AppException(QStringLiteral("Não foi possível configurar a sua página na Web."));
}

// Also serves as the undo step of saveOrUpdate. A name that is not found counts as removed, so
// repeating the call does no harm; other errors go to the caller.
void ConfiguracaoCatalogoService::removerSubdominio(const QString& subdominio)
{
    const QString sub = ValidatorSubdominio::paraEndereco(subdominio);
    const std::optional<DadosEmpresaDto> empresa = d_.dadosEmpresa ? d_.dadosEmpresa() : std::nullopt;
    JsonDominio corpo = JsonDominio::object();
    if (empresa && empresa->cpfCnpj) corpo["CpfCnpj"] = empresa->cpfCnpj->toStdString();
    else corpo["CpfCnpj"] = nullptr;
    try {
        CatalogoOnlineApi().deleteRequest(QStringLiteral("domains/") + segmentoDominio(sub), corpo);
    } catch (const NotFoundException&) {
        // Not held by anyone: already what was wanted.
    }
}

ConfiguracaoCatalogoDto ConfiguracaoCatalogoService::salvarLocal(ConfiguracaoCatalogoDto dto)
{
    // The cloud hook first, then one short local transaction (the base's own rule).
    return BaseService::saveOrUpdate(dto);
}

ConfiguracaoCatalogoDto ConfiguracaoCatalogoService::saveOrUpdate(ConfiguracaoCatalogoDto dto)
{
    // Done before all else, so that validation, the comparison with the stored name, the requests
    // and the stored row use the same spelling.
    if (dto.subdominio) dto.subdominio = dto.subdominio->toLower();
    if (dto.habilitado) {
        // The two empty values leave PIX and the digital account as stored; only the catalogue's
        // own list comes from the pending record.
        d_.formasPagamento->validarFormasPagamento({&dto, std::nullopt, std::nullopt});
        // Orders sent through WhatsApp need a phone number, so the save stops early when the
        // company data has none or cannot be loaded.
        if (dto.enviarPedidoPeloWhatsapp) {
            const std::optional<DadosEmpresaDto> empresa = d_.dadosEmpresa ? d_.dadosEmpresa() : std::nullopt;
            if (!empresa) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
            if (empresa->fone.value_or(QString()).trimmed().isEmpty())
                throw AppException(QStringLiteral("Informe o número de telefone nos dados da empresa."));
        }
    }
    // A filled name is checked even with both channels off. With a channel on and no name, the
    // empty string makes validarSubdominio ask for one.
    if (subNaoVazio(dto.subdominio) || dto.habilitado || dto.menuDigitalHabilitado) validarSubdominio(dto.subdominio.value_or(QString()));
    // Checked before any REST call, so a broken record registers nothing.
    d_.repository->validate(dto, false);

    // Must be read before the store: afterwards the record would be compared with itself and the
    // plan would come out empty.
    const std::optional<ConfiguracaoCatalogoDto> anterior = getFirst();
    PlanoSubdominio plano = planoSubdominio(anterior, dto);
    // A subdomain that came from elsewhere and breaks the rules builds no request: left alone.
    if (plano.remover && ValidatorSubdominio::validate(plano.remover->toLower())) {
        Logger::saveLogFile(QStringLiteral("Catálogo Online: o subdomínio anterior \"%1\" não é válido e não foi removido.").arg(*plano.remover),
                            QString(), true);
        // Clearing the plan also keeps the undo below from registering this name again.
        plano.remover.reset();
    }

    // The online-catalogue service is reached outside any transaction: register, remove, then
    // store; a failure after a REST step undoes that step.
    bool registrou = false;
    // The new name is taken before the old one is released, so a refused registration leaves the
    // old page as it was. The flag is set only after success, so an undo never removes a name this
    // save did not get.
    if (plano.registrar) {
        registrarSubdominio(*plano.registrar);
        registrou = true;
    }
    if (plano.remover) {
        try {
            removerSubdominio(*plano.remover);
        } catch (const std::exception&) {
            // The old name could not be released, so the new one is given back. The nested catch
            // keeps a second failure from replacing the first.
            if (registrou) {
                try {
                    removerSubdominio(*plano.registrar);
                } catch (const std::exception& e) {
                    registrarFalhaCompensacao(e, QStringLiteral("liberar o subdomínio \"%1\"").arg(*plano.registrar));
                }
            }
            // Passes on the failed removal, not an error from the undo: the nested handler has
            // ended, so this is again the current exception.
            throw;
        }
    }
    ConfiguracaoCatalogoDto salvo;
    try {
        salvo = salvarLocal(dto);
    } catch (const std::exception&) {
        // The record was not stored, so both remote steps are turned back: the new name is
        // released first, then the old one is registered again.
        if (registrou) {
            try {
                removerSubdominio(*plano.registrar);
            } catch (const std::exception& e) {
                registrarFalhaCompensacao(e, QStringLiteral("liberar o subdomínio \"%1\"").arg(*plano.registrar));
            }
        }
        if (plano.remover) {
            try {
                registrarSubdominio(*plano.remover);
            } catch (const std::exception& e) {
                registrarFalhaCompensacao(e, QStringLiteral("registrar novamente o subdomínio \"%1\"").arg(*plano.remover));
            }
        }
        throw;
    }

    // Depends on the catalogue flag alone: its alert stops even when the digital menu stays on.
    if (!salvo.habilitado && d_.aviso) d_.aviso->stop(EnumIntegrador::catalogoOnline, true);
    // A poller given directly comes first; otherwise the weak reference is locked. The local
    // pointer keeps the poller alive through the switch and is null when it no longer exists.
    std::shared_ptr<IPollerCatalogoOnline> poller = d_.poller ? d_.poller : pollerFraco_.lock();
    if (poller) {
        // Decides from the stored record, as the local store and the central database may have
        // changed what was sent.
        switch (acaoPoller(BaseCentralizadaContext::ativada(), salvo.algumCanalHabilitado(), poller->running(),
                           salvo.idDispositivoPolling, BaseCentralizadaContext::idDispositivo())) {
        case AcaoPoller::iniciar: poller->start(); break;
        case AcaoPoller::parar: poller->stop(); break;
        case AcaoPoller::manter: break;
        }
    }
    return salvo;
}

// Sends the pointer to the central database first and writes the local column after, so if the
// sending throws, the local pointer has not moved and the call can be repeated.
void ConfiguracaoCatalogoService::salvarUltimoIdPedidoImportado(qint64 ultimoId)
{
    std::optional<ConfiguracaoCatalogoDto> atual = getFirst();
    if (!atual || !atual->base.id) throw AppException(QStringLiteral("Configuração do Catálogo Online não encontrada."));
    atual->ultimoIdPedidoImportado = ultimoId;
    // Peers receive the pointer as the whole stored record; nothing is validated or registered.
    if (BaseCentralizadaContext::ativada()) sinc().put(*atual);
    d_.repository->salvarUltimoIdPedidoImportado(*atual->base.id, ultimoId);
}

// Writes one flag per product, picked by the catalogo argument, in one of two ways. With the
// central database active, it sends a single patch with one operation for each product and leaves
// this table alone; otherwise it updates the local rows.
void ConfiguracaoCatalogoService::salvarProdutos(const std::vector<ProdutoDto>& produtos, bool catalogo)
{
    if (!d_.produtos) throw AppException(QStringLiteral("O serviço de produtos não está disponível."));
    if (BaseCentralizadaContext::ativada()) {
        std::vector<Operations> ops;
        ops.reserve(produtos.size());
        for (const ProdutoDto& p : produtos) {
            Operations o;
            o.path = catalogo ? QStringLiteral("VendidoNoCatalogo") : QStringLiteral("ExibidoNoMenuDigital");
            o.value = catalogo ? p.vendidoNoCatalogo : p.exibidoNoMenuDigital;
            o.id = p.base.id.value_or(QString());
            ops.push_back(std::move(o));
        }
        d_.produtos->updatePatch(std::move(ops));
        return;
    }
    // Only the channel's flag changes (the rows come from a read of the stored products): one
    // column per product in one transaction, not each product with its satellites written whole.
    const QString sql = catalogo ? QStringLiteral("UPDATE produto SET vendido_no_catalogo = ?, data_hora_ultima_alteracao = ? "
                                                  "WHERE id_produto = ?")
                                 : QStringLiteral("UPDATE produto SET exibido_no_menu_digital = ?, data_hora_ultima_alteracao = ? "
                                                  "WHERE id_produto = ?");
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    // Taken once, so that all products of the call carry the same change time.
    const QString agora = DbTime::nowText();
    for (const ProdutoDto& p : produtos) {
        if (!p.base.id || p.base.id->isEmpty())
            throw AppException(QStringLiteral("O produto \"%1\" não tem identificador.").arg(p.descricao.value_or(QString())));
        const bool valor = catalogo ? p.vendidoNoCatalogo : p.exibidoNoMenuDigital;
        // No matched row means that the product is gone. The exception leaves before commit() is
        // reached, so the call does not commit a partial list.
        if (txn.db().execute(sql, {valor ? 1 : 0, agora, *p.base.id}) == 0)
            throw AppException(QStringLiteral("O produto \"%1\" não foi encontrado.").arg(p.descricao.value_or(*p.base.id)));
    }
    txn.commit();
}

void ConfiguracaoCatalogoService::salvarProdutosCatalogoOnline(const std::vector<ProdutoDto>& produtos) { salvarProdutos(produtos, true); }

void ConfiguracaoCatalogoService::salvarProdutosMenuDigital(const std::vector<ProdutoDto>& produtos) { salvarProdutos(produtos, false); }

std::vector<ProdutoDto> ConfiguracaoCatalogoService::getProdutosVendidoCatalogo() const
{
    // Without a product service the read gives an empty list, while salvarProdutos throws in the
    // same case.
    return d_.produtos ? d_.produtos->getProdutosVendidoCatalogo() : std::vector<ProdutoDto>{};
}

std::vector<ProdutoDto> ConfiguracaoCatalogoService::getProdutosExibidosNoMenuDigital() const
{
    return d_.produtos ? d_.produtos->getProdutosExibidosNoMenuDigital() : std::vector<ProdutoDto>{};
}

// True when the catalogue is on, blocks orders outside opening hours and has no hour left to be
// open in. Deleted hours do not count, and none_of is true for an empty list, so both cases show
// the message.
bool ConfiguracaoCatalogoService::exibirMensagemLojaFechadaCatalogoOnline(const ConfiguracaoCatalogoDto& dto)
{
    if (!dto.habilitado || !dto.bloquearPedidosForaDoHorario) return false;
    return std::none_of(dto.horarios.begin(), dto.horarios.end(), [](const auto& h) { return !h.base.isDeleted(); });
}

namespace catalogo_servico_detalhe {
// Takes ids, timestamps and hours from the reply and keeps the other settings as they were sent,
// so fields the reply leaves out are not lost.
ConfiguracaoCatalogoDto comIdsDaNuvem(ConfiguracaoCatalogoDto dto, const ConfiguracaoCatalogoDto& resposta)
{
    dto.base = resposta.base;
    dto.horarios = resposta.horarios;
    return dto;
}
}  // namespace catalogo_servico_detalhe
using namespace catalogo_servico_detalhe;

ConfiguracaoCatalogoDto ConfiguracaoCatalogoService::onPostBaseCentralizada(const ConfiguracaoCatalogoDto& record)
{
    // The row and its hours travel with the ids they will keep here.
    ConfiguracaoCatalogoDto enviado = record;
    // The settings id must exist before the loop, because each hour copies it as its parent id. An
    // id that is already there is kept, which ties the remote row to the local one.
    if (!enviado.base.id) enviado.base.generateInitialFields();
    for (CatalogoHorarioAtendimentoDto& h : enviado.horarios) {
        if (!h.base.id) h.base.generateInitialFields();
        h.idConfiguracaoCatalogo = enviado.base.id;
    }
    return comIdsDaNuvem(enviado, sinc().post(enviado));
}

// Works on a copy of a row that already has its id, so only new hours get one. The parent id is
// set again on each hour, and the transaction argument is not used.
ConfiguracaoCatalogoDto ConfiguracaoCatalogoService::onPutBaseCentralizada(const ConfiguracaoCatalogoDto& record, Transaction*)
{
    ConfiguracaoCatalogoDto enviado = record;
    for (CatalogoHorarioAtendimentoDto& h : enviado.horarios) {
        if (!h.base.id) h.base.generateInitialFields();
        h.idConfiguracaoCatalogo = enviado.base.id;
    }
    return comIdsDaNuvem(enviado, sinc().put(enviado));
}

// Does nothing when there is no record or both channels are already off, which spares a needless
// save. Otherwise it goes through saveOrUpdate and not the repository, so that subdomain, alert
// and poller follow the change.
void desligarCanaisCatalogo(IConfiguracaoCatalogoService& servico)
{
    std::optional<ConfiguracaoCatalogoDto> c = servico.getFirst();
    if (!c || !c->algumCanalHabilitado()) return;
    c->habilitar(false);
    servico.saveOrUpdate(std::move(*c));
}
