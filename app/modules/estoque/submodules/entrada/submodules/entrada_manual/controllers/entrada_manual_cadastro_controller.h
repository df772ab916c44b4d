#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/produto/dtos/produto_dto.h"
#include "shared/stores/observable.h"

class EntradaItemStore;
class EntradaManualBuscaController;
class EntradaStore;
class IEntradaManualService;
struct FornecedorDto;

// The item list's scroll position, as the page offers it to the controller.
class IEntradaItensScroll {
public:
    virtual ~IEntradaItensScroll() = default;
    // The list is on screen.
    virtual bool attached() const = 0;
    virtual void animateToEnd(int durationMs) = 0;
};

// The manual entry being composed or reviewed. It is stored only by the cost management's
// finalisation; the page hands it there and tells the list what came back.
class EntradaManualCadastroController {
public:
    using SelecionarFornecedor = std::function<QCoro::Task<std::optional<FornecedorDto>>()>;

    EntradaManualCadastroController(std::shared_ptr<IEntradaManualService> service,
                                    std::shared_ptr<EntradaManualBuscaController> busca,
                                    SelecionarFornecedor selecionarFornecedor = {});
    ~EntradaManualCadastroController();

    Observable<std::shared_ptr<EntradaStore>> entrada;
    Observable<bool> loading{true};
    // Items or supplier changed by the user since the page opened; a load never sets it.
    bool alterado = false;
    IEntradaItensScroll* scroll = nullptr;
    // The pause before a new item is scrolled into view, and the scroll's duration.
    int scrollDelayMs = 300;
    int scrollDurationMs = 500;

    void setLoading(bool value);
    // The products for the searches and, with an id, the stored entry (deleted ones too).
    QCoro::Task<void> load(std::optional<QString> idEntrada);
    void adicionarEntradaItem(double precoCusto, const ProdutoDto& produto, double quantidade);
    void removerEntradaItem(const EntradaItemStore& item);
    QList<ProdutoDto> getProdutosByText(const QString& texto) const;
    void adicionarNovoProduto(const ProdutoDto& produto);
    QCoro::Task<std::optional<FornecedorDto>> selecionarFornecedor();
    // The supplier line's flow: a chosen supplier replaces the entry's; none changes nothing.
    QCoro::Task<void> escolherFornecedor();
    // The delete as blocking work for a worker thread; the record is taken now, on the UI thread.
    std::function<void()> deleteEntrada() const;
    bool armazenada() const;
    void notifyOnDataChanged(const EntradaStore& entrada, const std::optional<QString>& idEntradaSubstituida);
    void notifyOnDataRemoved(const QString& idEntrada);
    QString toString() const;

private:
    std::shared_ptr<IEntradaManualService> service_;
    std::shared_ptr<EntradaManualBuscaController> busca_;
    SelecionarFornecedor selecionarFornecedor_;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};
