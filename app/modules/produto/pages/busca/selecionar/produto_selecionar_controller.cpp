#include "modules/produto/pages/busca/selecionar/produto_selecionar_controller.h"

#include <algorithm>
#include <numeric>

#include <QSet>

#include "modules/produto/services/produto_service.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/string_extension.h"

namespace {
// Folds a text for sorting and matching: "Pão Francês" becomes "pao frances", and a missing
// description becomes an empty text.
QString dobrar(const std::optional<QString>& t) { return ::removerAcentos(t.value_or(QString())).toLower(); }
}  // namespace

ProdutoSelecionarController::ProdutoSelecionarController(std::shared_ptr<ProdutoService> service) : service_(std::move(service)) {}

// Works from its arguments alone, so it can run in the background without touching the
// controller's members.
ProdutoSelecionarController::Carga ProdutoSelecionarController::fetch(const std::shared_ptr<ProdutoService>& service,
                                                                      bool exibirMultissabor,
                                                                      const std::vector<ProdutoDto>& ignorados)
{
    std::vector<ProdutoDto> produtos = service->getAll();
    QSet<QString> fora;
    for (const ProdutoDto& p : ignorados)
        if (p.base.id) fora.insert(*p.base.id);
    std::vector<ProdutoDto> listados;
    std::vector<QString> chaves;
    listados.reserve(produtos.size());
    chaves.reserve(produtos.size());
    for (ProdutoDto& p : produtos) {
        if (!exibirMultissabor && p.tipoProdutoComposicao != EnumTipoProdutoComposicao::normal) continue;
        if (p.base.id && fora.contains(*p.base.id)) continue;
        // The key must be taken before the product is moved away on the next line.
        chaves.push_back(dobrar(p.descricao));
        listados.push_back(std::move(p));
    }
    std::vector<size_t> ordem(listados.size());
    std::iota(ordem.begin(), ordem.end(), size_t(0));
    // Sorts positions instead of products, so rows and keys are then moved once, in the same
    // order: keys "cafe", "agua" give 1, 0. Equal names keep the service's order.
    std::stable_sort(ordem.begin(), ordem.end(), [&](size_t a, size_t b) { return chaves[a] < chaves[b]; });
    Carga c;
    c.linhas.reserve(ordem.size());
    c.chaves.reserve(ordem.size());
    for (size_t i : ordem) {
        c.linhas.push_back(std::make_shared<ProdutoSelecionarStore>(std::move(listados[i]), false, false));
        c.chaves.push_back(std::move(chaves[i]));
    }
    return c;
}

QCoro::Task<void> ProdutoSelecionarController::load(ProdutoSelecionarLista preSelecionados)
{
    isLoading = true;
    std::exception_ptr falha;
    try {
        // The background task gets copies, so changes to the public fields during the read do not
        // reach it.
        auto service = service_;
        const bool multi = exibirMultissabor;
        const std::vector<ProdutoDto> fora = ignorados;
        auto ler = [service, multi, fora] { return fetch(service, multi, fora); };
        QCoro::Task<Carga> lendo = Background::run(ler);
        Carga carga = co_await std::move(lendo);
        todos_ = std::move(carga.linhas);
        chaves_ = std::move(carga.chaves);
        indexarCodigos();
        QHash<QString, int> porId;
        porId.reserve(qsizetype(todos_.size()));
        for (int i = 0; i < int(todos_.size()); ++i)
            if (todos_[size_t(i)]->produto.base.id) porId.insert(*todos_[size_t(i)]->produto.base.id, i);
        for (const auto& pre : preSelecionados) {
            const auto it = pre->produto.base.id ? porId.constFind(*pre->produto.base.id) : porId.constEnd();
            // One missing preselected product, or one without an id, fails the load before
            // produtosDisplayed is replaced.
            if (it == porId.constEnd())
                throw AppException(QStringLiteral("O produto \"%1\" não está disponível para seleção.")
                                       .arg(pre->produto.descricao.value_or(QString())));
            const auto& linha = todos_[size_t(*it)];
            linha->selecionado = true;
            // Keeps the row among the confirmed ones even if the user unticks it later.
            linha->iniciouSelecionado = true;
        }
        produtosDisplayed.set(todos_);
    } catch (...) {
        falha = std::current_exception();
    }
    // Reached on failure too, so the loading state ends before the caller receives the error.
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}

void ProdutoSelecionarController::indexarCodigos()
{
    porCodigo_.clear();
    for (int i = 0; i < int(todos_.size()); ++i)
        for (const ProdCodBarrasDto& c : todos_[size_t(i)]->produto.codigosBarras)
            if (!c.base.dataHoraDeletado && c.codigoBarra) {
                // Rows are visited in rising order, so a repeat of row i can only be the last
                // entry.
                std::vector<int>& linhas = porCodigo_[*c.codigoBarra];
                // One product carrying the same code twice still counts once.
                if (linhas.empty() || linhas.back() != i) linhas.push_back(i);
            }
}

void ProdutoSelecionarController::search(const QString& texto)
{
    setSearchValue(texto);
    filter(texto);
}

void ProdutoSelecionarController::filter(const std::optional<QString>& texto)
{
    action([&] {
        setIsLoading(true);
        const QString t = ::removerAcentos(texto.value_or(QString()));
        ProdutoSelecionarLista mostrados;
        if (t.trimmed().isEmpty()) {
            mostrados = todos_;
        } else if (const auto it = porCodigo_.constFind(t); it != porCodigo_.constEnd() && it->size() == 1) {
            // A code carried by exactly one row beats the word search. A code shared by several
            // rows falls through to the descriptions.
            mostrados.push_back(todos_[size_t(it->front())]);
        } else {
            QStringList palavras;
            for (const QString& w : t.split(QLatin1Char(' ')))
                if (!w.trimmed().isEmpty()) palavras << w.toLower();
            for (size_t i = 0; i < todos_.size(); ++i) {
                const QString& chave = chaves_[i];
                // Every word must occur, in any order and also inside longer words: "fra pao"
                // finds "pao frances".
                if (std::all_of(palavras.cbegin(), palavras.cend(), [&](const QString& w) { return chave.contains(w); }))
                    mostrados.push_back(todos_[i]);
            }
        }
        produtosDisplayed.set(std::move(mostrados));
        setIsLoading(false);
    });
}

void ProdutoSelecionarController::setSelecionado(const std::shared_ptr<ProdutoSelecionarStore>& linha, bool valor)
{
    action([&] {
        linha->selecionado = valor;
        setOnChanged();
    });
}

bool ProdutoSelecionarController::todosSelecionados() const
{
    const auto& linhas = produtosDisplayed.items();
    // The empty check is needed because all_of answers true for an empty list.
    return !linhas.empty() && std::all_of(linhas.begin(), linhas.end(), [](const auto& l) { return l->selecionado.peek(); });
}

void ProdutoSelecionarController::selecionarTodos(bool valor)
{
    action([&] {
        // Touches the shown rows only; rows hidden by a search keep their ticks.
        for (const auto& l : produtosDisplayed.items()) l->selecionado = valor;
        setOnChanged();
    });
}

ProdutoSelecionarLista ProdutoSelecionarController::linhasConfirmadas() const
{
    ProdutoSelecionarLista out;
    for (const auto& l : todos_)
        if (l->selecionado.peek() || l->iniciouSelecionado) out.push_back(l);
    return out;
}

void ProdutoSelecionarController::adicionarLinha(std::shared_ptr<ProdutoSelecionarStore> linha, QString chave)
{
    const int i = int(todos_.size());
    for (const ProdCodBarrasDto& c : linha->produto.codigosBarras)
        if (!c.base.dataHoraDeletado && c.codigoBarra) porCodigo_[*c.codigoBarra].push_back(i);
    todos_.push_back(linha);
    chaves_.push_back(std::move(chave));
    produtosDisplayed.add(std::move(linha));
}

QCoro::Task<bool> ProdutoSelecionarController::abrirCadastroRapido(ProdutoDto produtoBase)
{
    if (!cadastroRapido) co_return false;
    // produtoBase is this coroutine's own copy, so the reference given to the dialog stays valid
    // while it is awaited.
    QCoro::Task<std::optional<ProdutoDto>> abrindo = cadastroRapido(produtoBase);
    const std::optional<ProdutoDto> novo = co_await std::move(abrindo);
    if (!novo) co_return false;
    adicionarLinha(std::make_shared<ProdutoSelecionarStore>(*novo, false, true), dobrar(novo->descricao));
    co_return true;
}
