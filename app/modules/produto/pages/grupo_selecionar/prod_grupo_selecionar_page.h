#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/produto/stores/grupo_selecionar_store.h"
#include "shared/stores/observable.h"

class LoadWidget;
class NenhumRegistroWidget;
class ProdGrupoSelecionarController;
class QLabel;
class QListView;
class QStackedWidget;
class QToolButton;
class SearchBarWidget;

// The group checklist: tick groups over a search and confirm with the check mark; the page
// closes with the shown rows ticked or unticked since opening (or what `onValidate` answers).
// The back action returns nothing.
class ProdGrupoSelecionarPage : public QWidget {
    Q_OBJECT
public:
    ProdGrupoSelecionarPage(GrupoSelecionarDto dto, GrupoSelecionarOnSave onSave, GrupoSelecionarOnValidate onValidate,
                            std::shared_ptr<ProdGrupoSelecionarController> controller, QWidget* parent = nullptr);
    ~ProdGrupoSelecionarPage() override;

    ProdGrupoSelecionarController& controller() const { return *c_; }
    SearchBarWidget* searchBar() const { return busca_; }
    QListView* listView() const { return lista_; }
    QToolButton* confirmarButton() const { return confirmar_; }
    // "loading", "rows" or "empty".
    QString bodyState() const;

    QCoro::Task<void> confirmar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Model;
    void focarListaQuandoVisivel();
    class Delegate;
    QCoro::Task<void> init();
    void alternar(int row);
    void atualizarCorpo();

    GrupoSelecionarDto dto_;
    GrupoSelecionarOnSave onSave_;
    GrupoSelecionarOnValidate onValidate_;
    std::shared_ptr<ProdGrupoSelecionarController> c_;
    SearchBarWidget* busca_ = nullptr;
    QToolButton* confirmar_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    LoadWidget* loading_ = nullptr;
    QWidget* linhas_ = nullptr;
    NenhumRegistroWidget* vazio_ = nullptr;
    QListView* lista_ = nullptr;
    Model* model_ = nullptr;
    QString ultimaBusca_;
    bool salvando_ = false;
    bool focarLista_ = false;
    std::unique_ptr<Reaction<bool>> reacaoLoading_;
};
