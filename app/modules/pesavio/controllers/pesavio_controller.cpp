/*
 * Holds the state behind the Pesavio settings screen and carries out its edits, saves and device
 * links. Edits copy the settings row out of `configStore`, change the copy and assign it back
 * whole, so observers see one finished value; nothing is written until `save`. Service calls run
 * on a background job that captures its own copies of the service pointer and the data, and the
 * observables are updated after the await. Linking a device takes two calls in order:
 * `vincularDispositivo` obtains the record, `salvarVinculacao` stores it and adds it to the list.
 */
#include "modules/pesavio/controllers/pesavio_controller.h"

#include <QRegularExpression>

#include "modules/produto/dtos/produto_dto.h"
#include "shared/classes/background.h"
#include "shared/classes/routing.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/utils/uuid_generator.h"

namespace {

// The search used when the constructor gets no `buscar`: it opens the product module's own search
// page and passes on its choice, or none.
QCoro::Task<std::optional<ProdutoDto>> buscarNaRota()
{
    const QString rota = Routing().module(QStringLiteral("produto")).page(QStringLiteral("buscar")).to();
    const QVariantMap semArgumentos;
    std::optional<ProdutoDto> escolhido = co_await BuscaRota::selecionar<ProdutoDto>(rota, semArgumentos);
    co_return escolhido;
}

}  // namespace

// An empty `buscar` falls back to `buscarNaRota`. An empty `fechar` is kept, and `save` then
// closes nothing.
PesavioController::PesavioController(std::shared_ptr<IPesavioService> vinculacao, std::shared_ptr<IPesavioConfigService> config,
                                     std::function<void()> fechar, BuscarProduto buscar)
    : vinculacao_(std::move(vinculacao)), config_(std::move(config)), fechar_(std::move(fechar)),
      buscar_(buscar ? std::move(buscar) : BuscarProduto(buscarNaRota))
{
}

// The id is given before any save because `escolherProduto` copies it into `idPesavioConfig` of
// the products added meanwhile.
PesavioConfigDto PesavioController::novaConfig()
{
    PesavioConfigDto d;
    d.base.id = UuidGenerator::v1();
    return d;
}

QCoro::Task<void> PesavioController::load()
{
    isLoading = true;
    // The exception is kept rather than thrown at once, so `isLoading` goes back to false on both
    // paths before the caller sees the failure.
    std::exception_ptr falha;
    try {
        auto vinculacao = vinculacao_;
        auto config = config_;
        // Both reads share one job and nothing is assigned until it ends: if either fails, the
        // devices and the settings stay as they were.
        auto leitura = Background::run([vinculacao, config] { return std::make_pair(vinculacao->getAll(), config->getFirst()); });
        auto [lista, cfg] = co_await std::move(leitura);
        std::vector<PesavioVinculacaoDto> vivos;
        for (auto& d : lista)
            if (!d.base.isDeleted()) vivos.push_back(std::move(d));
        dispositivos = std::move(vivos);
        // With no stored row the config made at construction stays, ready for a first save.
        if (cfg) configStore = *cfg;
    } catch (...) {
        falha = std::current_exception();
    }
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}

// Linked devices need something to sell. With one device linked, the main product cleared and a
// free-buffet product chosen, this passes while the switch is on and throws while it is off. With
// no devices, both slots may be empty.
void PesavioController::validarProdutos() const
{
    if (dispositivos.peek().empty() || produtoPrincipal()) return;
    if (produtoBuffetLivre() && configStore.peek().produtoBuffetLivreHabilitado) return;
    throw AppException(QStringLiteral("Para desvincular os produtos, é necessário remover todos os dispositivos vinculados."));
}

QCoro::Task<void> PesavioController::save()
{
    isLoading = true;
    std::exception_ptr falha;
    try {
        // Inside the try, so a refusal also resets `isLoading`; nothing has been sent to the
        // service yet.
        validarProdutos();
        auto config = config_;
        PesavioConfigDto dto = configStore.peek();
        auto gravacao = Background::run([config, dto]() mutable { return config->saveOrUpdate(dto); });
        // The store takes the row the service returned. The change flag and the closing come after
        // it, so a failed save leaves the form open and still marked as changed.
        configStore = co_await std::move(gravacao);
        formChanged = false;
        if (fechar_) fechar_();
    } catch (...) {
        falha = std::current_exception();
    }
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}

// Leaves `formChanged` alone; the caller sets it.
void PesavioController::setSenha(const QString& senha)
{
    PesavioConfigDto c = configStore.peek();
    c.senha = senha;
    configStore = std::move(c);
}

bool PesavioController::setMostrarSenha()
{
    mostrarSenha = !mostrarSenha.peek();
    return mostrarSenha.peek();
}

bool PesavioController::setProdutoBuffetLivreHabilitado(bool habilitado)
{
    PesavioConfigDto c = configStore.peek();
    c.produtoBuffetLivreHabilitado = habilitado;
    configStore = std::move(c);
    return habilitado;
}

// Rows marked deleted are skipped, so a slot whose product was cleared reads as empty although the
// row is still in the list. The result is a copy: editing it does not change the store.
std::optional<PesavioProdutoDto> PesavioController::produtoDoSlot(bool principal) const
{
    for (const PesavioProdutoDto& p : configStore.peek().produtos)
        if (p.produtoPrincipal == principal && !p.deletado()) return p;
    return std::nullopt;
}

QCoro::Task<void> PesavioController::selecionarProduto(bool principal)
{
    std::optional<ProdutoDto> escolhido = co_await buscar_();
    if (escolhido) escolherProduto(principal, *escolhido);
}

void PesavioController::escolherProduto(bool principal, const ProdutoDto& produto)
{
    // A unit without a decimal count is taken as 0, that is, sold by the piece. A unit with 3
    // decimals fits the main slot and is refused for the free buffet; one with 0 is the reverse.
    const int casas = produto.prodUnidade->numeroCasasDecimais.value_or(0);
    if (principal && casas == 0) throw AppException(QStringLiteral("O produto selecionado deverá ser do tipo \"Kg\"."));
    if (!principal && casas > 0) throw AppException(QStringLiteral("O produto selecionado deverá ser do tipo \"Unidade\"."));
    const QString id = produto.base.id.value_or(QString());
    PesavioConfigDto c = configStore.peek();
    std::vector<PesavioProdutoDto> copia;
    // Works on the copy `c`, so the store is untouched until the end. With saved A in the slot,
    // choosing B marks A deleted and appends B. Choosing A again unmarks A, drops the unsaved B
    // and adds no row.
    for (PesavioProdutoDto& p : c.produtos) {
        if (p.produtoPrincipal == principal) {
            if (p.idProdutoVendido == id) {
                p.setDeletado(false);
            } else if (p.base.isNew()) {
                // Already deleted rows fall through this chain unchanged and keep their first
                // deletion time.
                continue;  // never saved: it simply goes
            } else if (!p.deletado()) {
                p.setDeletado(true);
            }
        }
        copia.push_back(std::move(p));
    }
    const bool presente = std::any_of(copia.begin(), copia.end(), [&](const PesavioProdutoDto& p) { return p.idProdutoVendido == id; });
    if (!presente) {
        PesavioProdutoDto novo;
        novo.base.id = UuidGenerator::v1();
        novo.descricaoProduto = produto.descricao.value_or(QString());
        novo.idPesavioConfig = c.base.id.value_or(QString());
        novo.idProdutoVendido = id;
        novo.produtoPrincipal = principal;
        copia.push_back(std::move(novo));
    }
    c.produtos = std::move(copia);
    configStore = std::move(c);
    formChanged = true;
}

// Marks the same row `produtoDoSlot` returns, the first live one. The form counts as changed even
// when the slot was already empty.
void PesavioController::limparProduto(bool principal)
{
    PesavioConfigDto c = configStore.peek();
    for (PesavioProdutoDto& p : c.produtos)
        if (p.produtoPrincipal == principal && !p.deletado()) {
            p.setDeletado(true);
            break;
        }
    configStore = std::move(c);
    formChanged = true;
}

// Does not touch `dispositivos`; the caller names the returned record and hands it to
// `salvarVinculacao`.
QCoro::Task<PesavioVinculacaoDto> PesavioController::vincularDispositivo(const QString& codigo)
{
    auto vinculacao = vinculacao_;
    auto chamada = Background::run([vinculacao, codigo] { return vinculacao->vincularPesavio(codigo); });
    co_return co_await std::move(chamada);
}

QCoro::Task<void> PesavioController::salvarVinculacao(PesavioVinculacaoDto record)
{
    auto vinculacao = vinculacao_;
    auto gravacao = Background::run([vinculacao, record]() mutable { return vinculacao->saveOrUpdate(record); });
    PesavioVinculacaoDto salvo = co_await std::move(gravacao);
    // Read after the await, so a change made to the list during the save is kept.
    auto lista = dispositivos.peek();
    lista.push_back(std::move(salvo));
    dispositivos = std::move(lista);
}

QCoro::Task<void> PesavioController::desvincularPesavio(int indice)
{
    auto lista = dispositivos.peek();
    // An index outside the list is ignored without an error.
    if (indice < 0 || indice >= int(lista.size())) co_return;
    auto vinculacao = vinculacao_;
    PesavioVinculacaoDto alvo = lista[size_t(indice)];
    auto exclusao = Background::run([vinculacao, alvo]() mutable {
        vinculacao->deleteRecord(alvo);
        return alvo;
    });
    const PesavioVinculacaoDto removido = co_await std::move(exclusao);
    // The list is read again and the device found by id, because positions may have moved during
    // the deletion: if index 2 became 1 meanwhile, the right device still goes.
    lista = dispositivos.peek();
    std::erase_if(lista, [&](const PesavioVinculacaoDto& d) { return d.base.id == removido.base.id; });
    dispositivos = std::move(lista);
}

// No value means the password is accepted. Trimming serves only the empty test: "0042" passes,
// while "123" and " 123" get the digits message.
std::optional<QString> PesavioController::validarSenha(const QString& senha)
{
    if (senha.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
    static const QRegularExpression quatroDigitos(QStringLiteral("^[0-9]{4}$"));
    // The app's own wording, kept as it reads there.
    if (!quatroDigitos.match(senha).hasMatch()) return QStringLiteral("Senha deve ter de 4 digítos numéricos");
    return std::nullopt;
}

QString PesavioController::toString() const
{
    QStringList nomes;
    for (const auto& d : dispositivos.peek()) nomes << d.nomeDispositivo;
    const auto descricao = [](const std::optional<PesavioProdutoDto>& p) { return p ? p->descricaoProduto : QStringLiteral("null"); };
    const PesavioConfigDto& c = configStore.peek();
    // The arguments go in as one call, so a device name containing "%2" is not expanded again. The
    // product count includes rows marked deleted; the two slots at the end do not.
    return QStringLiteral("dispositivos: [%1], isLoading: %2, mostrarSenha: %3, formChanged: %4, configStore: {senha: %5, "
                          "produtoBuffetLivreHabilitado: %6, produtos: %7}, produtoPrincipal: %8, produtoBuffetLivre: %9")
        .arg(nomes.join(QStringLiteral(", ")), isLoading.peek() ? QStringLiteral("true") : QStringLiteral("false"),
             mostrarSenha.peek() ? QStringLiteral("true") : QStringLiteral("false"),
             formChanged ? QStringLiteral("true") : QStringLiteral("false"),
             c.senha.isEmpty() ? QStringLiteral("vazia") : QStringLiteral("[omitida]"),
             c.produtoBuffetLivreHabilitado ? QStringLiteral("true") : QStringLiteral("false"), QString::number(c.produtos.size()),
             descricao(produtoPrincipal()), descricao(produtoBuffetLivre()));
}
