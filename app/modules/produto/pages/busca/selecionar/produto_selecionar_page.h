#pragma once

#include <memory>

#include <QWidget>

#include "modules/produto/pages/busca/selecionar/produto_selecionar_dto.h"
#include "shared/module/router.h"
#include "shared/stores/observable.h"

class LoadWidget;
class NenhumRegistroWidget;
class ProdutoSelecionarController;
class QLabel;
class QListView;
class QStackedWidget;
class QToolButton;
class SearchBarWidget;

// The multi-select product page: tick products over a search, confirm with the check, and the
// page closes with the rows ticked or started ticked. Rows are painted, not built, so a catalogue
// of tens of thousands of products scrolls and searches at once.
class ProdutoSelecionarPage : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    ProdutoSelecionarPage(ProdutoSelecionarDto dto, ProdutoSelecionarOnSave onSave,
                          std::shared_ptr<ProdutoSelecionarController> controller, QWidget* parent = nullptr);
    ~ProdutoSelecionarPage() override;

    ProdutoSelecionarController& controller() const { return *c_; }
    SearchBarWidget* searchBar() const { return busca_; }
    QListView* listView() const { return lista_; }
    QToolButton* confirmarButton() const { return confirmar_; }
    QToolButton* fab() const { return fab_; }
    // "loading", "rows" or "empty".
    QString bodyState() const;
    bool podeSair() override;

    QCoro::Task<void> confirmar();
    QCoro::Task<void> cadastrarRapido();

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Model;
    class Delegate;
    QCoro::Task<void> init();
    QCoro::Task<void> sair();
    void alternar(int row);
    void atualizarCorpo();

    ProdutoSelecionarDto dto_;
    ProdutoSelecionarOnSave onSave_;
    std::shared_ptr<ProdutoSelecionarController> c_;
    SearchBarWidget* busca_ = nullptr;
    QToolButton* confirmar_ = nullptr;
    QToolButton* fab_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    LoadWidget* loading_ = nullptr;
    QWidget* linhas_ = nullptr;
    NenhumRegistroWidget* vazio_ = nullptr;
    QListView* lista_ = nullptr;
    Model* model_ = nullptr;
    QString ultimaBusca_;
    bool saindo_ = false;
    bool perguntando_ = false;
    bool salvando_ = false;
    std::unique_ptr<Reaction<bool>> reacaoLoading_;
};
