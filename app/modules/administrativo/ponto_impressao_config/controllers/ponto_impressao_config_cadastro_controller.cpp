/*
 * Holds the state of the print point form and carries out its actions: loading, editing, choosing
 * products, saving, deleting, test printing and linking a monitor. Calls to the service run in the
 * background on copies, and the results are applied after the wait, so the controller must outlive
 * its running tasks. Edits go through mudou, which marks the form as changed and raises versao;
 * loading and linking raise versao alone. Two product lists are kept, the saved one and the
 * current one, and saving writes the products whose tick differs from its starting value.
 */
#include "modules/administrativo/ponto_impressao_config/controllers/ponto_impressao_config_cadastro_controller.h"

#include <algorithm>
#include <cmath>

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/ponto_impressao_config/services/ponto_impressao_config_service.h"
#include "shared/classes/background.h"
#include "shared/comprovante/i_comprovante_service.h"

namespace {
// Gives an empty optional for a product with no print point, so two such products compare as equal
// here.
std::optional<QString> idDoPonto(const ProdutoDto& p)
{
    return p.pontoImpressao ? p.pontoImpressao->base.id : std::nullopt;
}
}  // namespace

PontoImpressaoConfigCadastroController::PontoImpressaoConfigCadastroController(Dependencias d)
    : pontoImpressaoConfig(PontoImpressaoConfigStoreFactory::novo()), d_(std::move(d))
{
}

// Without a DTO the new store made by the constructor stays in place.
void PontoImpressaoConfigCadastroController::abrir(const std::optional<PontoImpressaoConfigDto>& dto, bool pode)
{
    podeDeletar = pode;
    if (dto) pontoImpressaoConfig = PontoImpressaoConfigStoreFactory::fromDto(*dto);
    versao = versao.peek() + 1;
}

void PontoImpressaoConfigCadastroController::mudou()
{
    formChanged = true;
    versao = versao.peek() + 1;
}

void PontoImpressaoConfigCadastroController::avisarLista(const PontoImpressaoConfigDto& r)
{
    // The second argument tells the list whether the record is gone, judged by its deletion time.
    if (d_.lista) d_.lista->notifyOnDataChanged(r, r.base.dataHoraDeletado.has_value());
}

bool PontoImpressaoConfigCadastroController::canDelete() const { return podeDeletar && !isNovo(); }

int PontoImpressaoConfigCadastroController::quantidadeProdutosSelecionados() const
{
    int n = 0;
    // The list can hold unticked rows, so its size is not the count: three rows with one unticked
    // give 2.
    for (const auto& l : produtosSelecionadosAgora()) n += l->selecionado() ? 1 : 0;
    return n;
}

QString PontoImpressaoConfigCadastroController::produtosSubtitulo() const
{
    const int n = quantidadeProdutosSelecionados();
    if (n == 0) return QStringLiteral("Nenhum produto selecionado.");
    if (n == 1) return QStringLiteral("1 produto selecionado.");
    return QString::number(n) + QStringLiteral(" produtos selecionados.");
}

QCoro::Task<void> PontoImpressaoConfigCadastroController::load()
{
    auto service = d_.service;
    // A point not yet saved has no id, and the queries then get an empty string.
    const QString id = pontoImpressaoConfig->base.id.value_or(QString());
    using Listas = std::pair<std::vector<ProdutoDto>, std::vector<ProdutoDto>>;
    // Both queries run in one background job, so the two lists are applied together.
    QCoro::Task<Listas> lendo = Background::run([service, id] {
        return Listas{service->getProdutosByIdPontoImpressao(id), service->produtosConfiguradosEmOutroPontoImpressao(id)};
    });
    Listas listas = co_await std::move(lendo);
    ProdutoSelecionarLista salvos, agora;
    for (const ProdutoDto& p : listas.first) {
        // Separate stores are made for each list, so unticking a current row leaves the saved one
        // as it was.
        salvos.push_back(std::make_shared<ProdutoSelecionarStore>(p, true, true));
        agora.push_back(std::make_shared<ProdutoSelecionarStore>(p, true, true));
    }
    produtosSelecionadosSalvos = std::move(salvos);
    produtosSelecionadosAgora = std::move(agora);
    produtosOutroPontoImpressao = std::move(listas.second);
    versao = versao.peek() + 1;
}

void PontoImpressaoConfigCadastroController::setDescricao(const std::optional<QString>& v)
{
    pontoImpressaoConfig->descricao = v.value_or(QString());
    mudou();
}
void PontoImpressaoConfigCadastroController::setServidor(const std::optional<QString>& v)
{
    pontoImpressaoConfig->servidor = v.value_or(QString());
    mudou();
}
void PontoImpressaoConfigCadastroController::setPorta(const std::optional<QString>& v)
{
    pontoImpressaoConfig->porta = v.value_or(QString());
    mudou();
}
void PontoImpressaoConfigCadastroController::setImpressaoHabilitada(bool v)
{
    pontoImpressaoConfig->impressaoHabilitada = v;
    mudou();
}
void PontoImpressaoConfigCadastroController::setAumentarFonteImpressao(std::optional<bool> v)
{
    pontoImpressaoConfig->aumentarFonteImpressao = v.value_or(false);
    mudou();
}
void PontoImpressaoConfigCadastroController::setTamanhoBobina(std::optional<EnumTamanhoBobinaImpressora> v)
{
    pontoImpressaoConfig->tamanhoBobinaImpressora = v.value_or(EnumTamanhoBobinaImpressora::bobina80MM);
    mudou();
}
void PontoImpressaoConfigCadastroController::setNumeroColunas(std::optional<double> v)
{
    if (!v) {
        // An empty field falls back to the paper width: 48 columns for 80 mm, otherwise 32. This
        // is worked out when the field is set, so changing the width later does not alter the
        // number.
        const bool oitenta = pontoImpressaoConfig->tamanhoBobinaImpressora.peek() == EnumTamanhoBobinaImpressora::bobina80MM;
        pontoImpressaoConfig->numeroColunas = oitenta ? 48 : 32;
    } else {
        // Drops the fraction: 42.9 becomes 42.
        pontoImpressaoConfig->numeroColunas = static_cast<int>(std::trunc(*v));
    }
    mudou();
}

// An empty optional means the dialog was left without saving, and the selection stays as it is.
// Otherwise the rows replace the current list.
void PontoImpressaoConfigCadastroController::selecionarProdutos(const std::optional<ProdutoSelecionarLista>& linhas)
{
    if (!linhas) return;
    ProdutoSelecionarLista nova;
    for (const auto& l : *linhas) {
        const auto id = l->produto.base.id;
        const auto ponto = idDoPonto(l->produto);
        // The starting mark is worked out again from the saved list, by product id and print point
        // id. A product saved under this point but now listed under another does not match, so
        // ticking it counts as a change and save writes it.
        const bool iniciou = std::any_of(produtosSelecionadosSalvos.begin(), produtosSelecionadosSalvos.end(), [&](const auto& s) {
            return s->produto.base.id == id && idDoPonto(s->produto) == ponto;
        });
        nova.push_back(std::make_shared<ProdutoSelecionarStore>(l->produto, iniciou, l->selecionado.peek()));
    }
    produtosSelecionadosAgora = std::move(nova);
    mudou();
}

// Serves as the dialog's check before closing. With no ticked product on another point the answer
// is empty and the dialog goes on. On a conflict the user's answer decides, and without a
// confirmation callback the answer is false, which keeps the dialog open.
QCoro::Task<std::optional<bool>> PontoImpressaoConfigCadastroController::verificarProdutosOutroPonto(ProdutoSelecionarLista linhas)
{
    std::vector<ProdutoDto> outros;
    for (const ProdutoDto& p : produtosOutroPontoImpressao) {
        const bool escolhido = std::any_of(linhas.begin(), linhas.end(),
                                           [&](const auto& l) { return l->selecionado.peek() && l->produto.base.id == p.base.id; });
        if (escolhido) outros.push_back(p);
    }
    if (outros.empty()) co_return std::nullopt;
    if (!d_.confirmarSubstituicao) co_return false;
    QCoro::Task<bool> perguntando = d_.confirmarSubstituicao(outros);
    const bool substituir = co_await std::move(perguntando);
    co_return substituir;
}

QCoro::Task<std::vector<ProdutoDto>> PontoImpressaoConfigCadastroController::produtosParaSelecao()
{
    auto listar = d_.listarProdutos;
    // Without a lister the selection is simply empty.
    if (!listar) co_return std::vector<ProdutoDto>{};
    QCoro::Task<std::vector<ProdutoDto>> lendo = Background::run([listar] { return listar(); });
    std::vector<ProdutoDto> todos = co_await std::move(lendo);
    co_return todos;
}

ProdutoSelecionarLista PontoImpressaoConfigCadastroController::preSelecionados() const
{
    ProdutoSelecionarLista out;
    for (const auto& l : produtosSelecionadosAgora.peek())
        if (l->selecionado.peek()) out.push_back(l);
    return out;
}

// The point is saved first because the products must refer to the stored record. An exception from
// either background call skips the steps after it, so the form stays open and still marked as
// changed.
QCoro::Task<void> PontoImpressaoConfigCadastroController::save()
{
    auto service = d_.service;
    PontoImpressaoConfigDto record = pontoImpressaoConfig->toDto();
    QCoro::Task<PontoImpressaoConfigDto> salvando = Background::run([service, record]() mutable { return service->saveOrUpdate(record); });
    const PontoImpressaoConfigDto salvo = co_await std::move(salvando);

    std::vector<ProdutoDto> modificados;
    for (const auto& l : produtosSelecionadosAgora.peek()) {
        // Rows whose tick ended where it began are skipped. Off to on attaches the product to the
        // saved point, and on to off clears its point.
        if (l->selecionado.peek() == l->iniciouSelecionado) continue;
        ProdutoDto p = l->produto;
        p.pontoImpressao = l->selecionado.peek() ? std::make_shared<PontoImpressaoConfigDto>(salvo) : nullptr;
        modificados.push_back(std::move(p));
    }
    QCoro::Task<void> produtos = Background::run([service, modificados] { service->saveOrUpdateProdutosModificados(modificados); });
    co_await std::move(produtos);

    if (d_.coletaDados) {
        // By now the data is stored, so a failure in this callback is swallowed and does not stop
        // the form from closing.
        try {
            d_.coletaDados(salvo, quantidadeProdutosSelecionados());
        } catch (...) {
        }
    }
    avisarLista(salvo);
    // Cleared before closing, so the form no longer counts as having unsaved changes.
    formChanged = false;
    if (d_.fechar) d_.fechar();
}

QCoro::Task<void> PontoImpressaoConfigCadastroController::deleteRecord()
{
    auto service = d_.service;
    PontoImpressaoConfigDto record = pontoImpressaoConfig->toDto();
    QCoro::Task<void> excluindo = Background::run([service, record]() mutable { service->deleteRecord(record); });
    co_await std::move(excluindo);
    // The worker deletes its own copy, so a deletion time set there would not show in this record.
    // The deleted flag is therefore passed as true directly.
    if (d_.lista) d_.lista->notifyOnDataChanged(record, true);
    formChanged = false;
    if (d_.fechar) d_.fechar();
}

QCoro::Task<void> PontoImpressaoConfigCadastroController::imprimirTeste()
{
    auto configs = d_.configComprovantes;
    QCoro::Task<ConfigComprovantesDto> lendo = Background::run([configs] { return configs->getConfig(); });
    const ConfigComprovantesDto config = co_await std::move(lendo);
    // Uses the form's values as they stand after the settings are read, so unsaved edits are
    // printed too.
    QCoro::Task<void> imprimindo = d_.comprovantes->imprimirTestePontoImpressao(config.habilitadoLogoEmpresa, pontoImpressaoConfig->toDto());
    co_await std::move(imprimindo);
}

void PontoImpressaoConfigCadastroController::setMonitorKdsHabilitado(bool v)
{
    // Linking needs a stored point, so a new one is refused before anything changes.
    if (isNovo()) throw AppException(QStringLiteral("Salve o ponto de impressão antes de vincular o Fornalis."));
    pontoImpressaoConfig->monitorKdsHabilitado = v;
    mudou();
}

QCoro::Task<void> PontoImpressaoConfigCadastroController::vincularMonitorKds(std::optional<QString> codigo)
{
    auto service = d_.service;
    const PontoImpressaoConfigDto record = pontoImpressaoConfig->toDto();
    // The context is gathered before the job starts, so the callback does not run on the worker.
    // Without a callback a default one is used.
    const ContextoVinculacaoMonitorKds contexto = d_.contextoVinculacao ? d_.contextoVinculacao() : ContextoVinculacaoMonitorKds{};
    QCoro::Task<PontoImpressaoConfigDto> vinculando =
        Background::run([service, codigo, record, contexto] { return service->vincularMonitorKDS(codigo, record, contexto); });
    const PontoImpressaoConfigDto resposta = co_await std::move(vinculando);
    // Just the link id is taken from the answer, so other edits in the form are kept.
    pontoImpressaoConfig->monitorKdsIdVinculacao = resposta.monitorKdsIdVinculacao;
    versao = versao.peek() + 1;
    // The list is told only when the answer carries a creation time.
    if (resposta.base.dataHoraCriado) avisarLista(resposta);
}

QCoro::Task<void> PontoImpressaoConfigCadastroController::desvincularMonitorKds()
{
    auto service = d_.service;
    const PontoImpressaoConfigDto record = pontoImpressaoConfig->toDto();
    QCoro::Task<std::optional<PontoImpressaoConfigDto>> desvinculando =
        Background::run([service, record] { return service->desvincularMonitorKDS(record); });
    const std::optional<PontoImpressaoConfigDto> resposta = co_await std::move(desvinculando);
    // The link is cleared in the form even when the service returns no record; the list is told
    // only when there is one.
    pontoImpressaoConfig->monitorKdsIdVinculacao = std::nullopt;
    versao = versao.peek() + 1;
    if (resposta) avisarLista(*resposta);
}
