/*
 * Holds the state of the price-check screen and moves its blocking service calls to a worker. Each
 * operation copies the service pointer and its data into the background lambda, awaits the result,
 * and only then writes the observables, so a call that throws leaves the list and the settings as
 * they were. load() and save() also drive isLoading and pass failures on to the caller.
 */
#include "modules/busca_preco/controllers/busca_preco_controller.h"

#include <QRegularExpression>

#include "shared/classes/background.h"
#include "shared/utils/uuid_generator.h"

BuscaPrecoController::BuscaPrecoController(std::shared_ptr<IBuscaPrecoService> vinculacao,
                                           std::shared_ptr<IBuscaPrecoConfigService> config, std::function<void()> fechar)
    : vinculacao_(std::move(vinculacao)), config_(std::move(config)), fechar_(std::move(fechar))
{
}

BuscaPrecoConfigDto BuscaPrecoController::novaConfig()
{
    // The new id belongs to a settings row not yet stored; load() replaces the whole object when a
    // saved row exists.
    BuscaPrecoConfigDto d;
    d.base.id = UuidGenerator::v1();
    return d;
}

QCoro::Task<void> BuscaPrecoController::load()
{
    isLoading = true;
    std::exception_ptr falha;
    try {
        auto vinculacao = vinculacao_;
        auto config = config_;
        auto leitura = Background::run([vinculacao, config] {
            return std::make_pair(vinculacao->getAll(), config->getFirst());
        });
        auto [lista, cfg] = co_await std::move(leitura);
        std::vector<BuscaPrecoVinculacaoDto> vivos;
        // Deleted links are dropped here, so the list holds live records only and
        // desvincularBuscaPreco() indexes into that filtered list.
        for (auto& d : lista)
            if (!d.base.isDeleted()) vivos.push_back(std::move(d));
        dispositivos = std::move(vivos);
        if (cfg) configStore = *cfg;
    } catch (...) {
        falha = std::current_exception();
    }
    // The exception is held back until the flag is cleared; rethrowing from the handler would
    // leave the page marked as loading.
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}

QCoro::Task<void> BuscaPrecoController::save()
{
    isLoading = true;
    std::exception_ptr falha;
    try {
        auto config = config_;
        BuscaPrecoConfigDto dto = configStore.peek();
        auto gravacao = Background::run([config, dto]() mutable { return config->saveOrUpdate(dto); });
        // The store takes the row as the service returned it. Clearing formChanged and closing
        // come after the await, so a failed save keeps the form open with its changes still
        // marked.
        configStore = co_await std::move(gravacao);
        formChanged = false;
        if (fechar_) fechar_();
    } catch (...) {
        falha = std::current_exception();
    }
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}

void BuscaPrecoController::setSenha(const QString& senha)
{
    // Edits a copy and assigns it back whole, so the change goes through the observable.
    BuscaPrecoConfigDto c = configStore.peek();
    c.senha = senha;
    configStore = std::move(c);
}

bool BuscaPrecoController::setMostrarSenha()
{
    mostrarSenha = !mostrarSenha.peek();
    return mostrarSenha.peek();
}

QCoro::Task<BuscaPrecoVinculacaoDto> BuscaPrecoController::vincularDispositivo(const QString& codigo)
{
    auto vinculacao = vinculacao_;
    auto chamada = Background::run([vinculacao, codigo] { return vinculacao->vincularBuscaPreco(codigo); });
    co_return co_await std::move(chamada);
}

QCoro::Task<void> BuscaPrecoController::salvarVinculacao(BuscaPrecoVinculacaoDto record)
{
    auto vinculacao = vinculacao_;
    auto gravacao = Background::run([vinculacao, record]() mutable { return vinculacao->saveOrUpdate(record); });
    BuscaPrecoVinculacaoDto salvo = co_await std::move(gravacao);
    // Read after the await, so changes made to the list during the save are kept.
    auto lista = dispositivos.peek();
    lista.push_back(std::move(salvo));
    dispositivos = std::move(lista);
}

QCoro::Task<void> BuscaPrecoController::desvincularBuscaPreco(int indice)
{
    auto lista = dispositivos.peek();
    // An index outside the list is ignored without an error.
    if (indice < 0 || indice >= int(lista.size())) co_return;
    auto vinculacao = vinculacao_;
    BuscaPrecoVinculacaoDto alvo = lista[size_t(indice)];
    auto exclusao = Background::run([vinculacao, alvo]() mutable {
        vinculacao->deleteRecord(alvo);
        return alvo;
    });
    const BuscaPrecoVinculacaoDto removido = co_await std::move(exclusao);
    lista = dispositivos.peek();
    // Matches by id because the position may have shifted during the wait: with A, B, C and index
    // 1, B is the target; if A has left meanwhile, index 1 is C, yet B is still the one erased.
    std::erase_if(lista, [&](const BuscaPrecoVinculacaoDto& d) { return d.base.id == removido.base.id; });
    dispositivos = std::move(lista);
}

std::optional<QString> BuscaPrecoController::validarSenha(const QString& senha)
{
    // Trimming applies to this test only: "   " counts as missing, while "123 " goes on to the
    // pattern and is refused for its space.
    if (senha.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
    static const QRegularExpression quatroDigitos(QStringLiteral("^[0-9]{4}$"));
    if (!quatroDigitos.match(senha).hasMatch()) return QStringLiteral("A senha deve conter 4 dígitos numéricos.");
    return std::nullopt;
}

QString BuscaPrecoController::toString() const
{
    QStringList nomes;
    for (const auto& d : dispositivos.peek()) nomes << d.nomeDispositivo;
    return QStringLiteral("dispositivos: [%1], isLoading: %2, mostrarSenha: %3, configStore: {senha: %4}")
        .arg(nomes.join(QStringLiteral(", ")), isLoading.peek() ? QStringLiteral("true") : QStringLiteral("false"),
             mostrarSenha.peek() ? QStringLiteral("true") : QStringLiteral("false"),
             configStore.peek().senha.isEmpty() ? QStringLiteral("vazia") : QStringLiteral("[omitida]"));
}
