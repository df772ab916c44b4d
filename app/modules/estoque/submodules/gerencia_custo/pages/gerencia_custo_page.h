#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/estoque/submodules/estoque_finalizacao/dtos/estoque_finalizacao_entrada_dto.h"
#include "shared/module/router.h"

class ButtonWidget;
class EntradaStore;
class GerenciaCustoController;
class ModalRoute;
class QRadioButton;
class QToolButton;

// The filter of the page: "Todos" or "Somente com preço de custo alterado". The choice is the
// panel's own until applied.
class GerenciaCustoFiltroWidget : public QWidget {
    Q_OBJECT
public:
    GerenciaCustoFiltroWidget(std::function<void(bool)> aplicar, bool valor, Qt::Orientation orientation, QWidget* parent = nullptr);
    bool valor() const;
    void aplicar();
    QRadioButton* todos() const { return todos_; }
    QRadioButton* alterados() const { return alterados_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(bool)> aplicar_;
    QRadioButton* todos_;
    QRadioButton* alterados_;
};

// "Gerência de custo": the rows of an entry in a table (wider than 700) or a list, and
// "Finalizar", which stores the entry and closes the page with the finalisation.
class GerenciaCustoPage : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    static constexpr int kLarguraTabela = 700;

    GerenciaCustoPage(std::shared_ptr<GerenciaCustoController> controller, std::shared_ptr<EntradaStore> entrada, QWidget* parent = nullptr);
    ~GerenciaCustoPage() override;

    GerenciaCustoController* controller() const { return controller_.get(); }
    QToolButton* filtrosButton() const { return filtros_; }
    ButtonWidget* finalizarButton() const { return finalizar_; }
    // The layout shown now: the table or the list.
    QWidget* layoutAtual() const { return atual_; }
    bool tabela() const { return tabela_; }
    ModalRoute* filtrosPanel() const;
    // What the page closed with after finalising.
    const std::optional<EstoqueFinalizacaoEntradaDto>& resultado() const { return resultado_; }

    void abrirFiltros();
    QCoro::Task<void> finalizar();
    bool podeSair() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void escolherLayout();
    QCoro::Task<void> sair();
    void fechar(const QVariant& resultado);

    std::shared_ptr<GerenciaCustoController> controller_;
    QToolButton* filtros_;
    ButtonWidget* finalizar_;
    class QVBoxLayout* area_;
    QWidget* atual_ = nullptr;
    bool tabela_ = false;
    bool finalizando_ = false;
    bool saindo_ = false;
    bool podeFechar_ = false;
    QPointer<QWidget> drawer_;
    std::optional<EstoqueFinalizacaoEntradaDto> resultado_;
};
