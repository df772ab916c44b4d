#pragma once

#include <memory>
#include <vector>

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>
#include <QWidget>

#include "modules/pdv/pdv_controller.h"
#include "shared/stores/observable.h"

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

// The search bar above the products: collapsed, a search button, the quantity chip and the
// grid/list switch; expanded, the search field with its clear button.
class BuscaProdutosPdv : public QWidget {
public:
    explicit BuscaProdutosPdv(std::shared_ptr<PdvController> controller, QWidget* parent = nullptr);
    QLineEdit* campo() const { return campo_; }
    QPushButton* chipQuantidade() const { return chip_; }
    // Called by the page when the field loses the focus.
    std::function<void()> onPerdeuFoco;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void atualizar();
    void aoEditar(const QString& texto);
    QCoro::Task<void> enter();
    QCoro::Task<void> atalho(QString texto);
    QCoro::Task<void> escolherQuantidade();
    std::shared_ptr<PdvController> c_;
    QWidget* fechada_;
    QWidget* aberta_;
    QLineEdit* campo_;
    QPushButton* chip_;
    QToolButton* grade_;
    QToolButton* lista_;
    std::unique_ptr<Reaction<QString>> reaction_;
};

// The chips of the product groups, "Todos" first; hidden with fewer than two groups.
class ListaGruposWidget : public QWidget {
public:
    ListaGruposWidget(std::shared_ptr<PdvController> controller, std::function<void()> aoEscolher, QWidget* parent = nullptr);

private:
    void montar();
    std::shared_ptr<PdvController> c_;
    std::function<void()> aoEscolher_;
    QHBoxLayout* linha_;
    QWidget* chips_;
    std::unique_ptr<Reaction<QString>> reaction_;
};

// The products shown, as rows of a model: the tiles are painted, so 50,000 products cost
// nothing until they scroll into view.
class ProdutosListModel : public QAbstractListModel {
public:
    enum Papel { ProdutoRole = Qt::UserRole + 1, QuantidadeRole };
    // The rows the view is given at a time: a filtering lays out and paints this many, whatever
    // the catalogue's size; the view asks for more as its end comes into sight.
    static constexpr int kLote = 240;
    explicit ProdutosListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    void setProdutos(std::vector<ProdutoPtr> produtos);
    // Shared, not copied: the list may be a whole catalogue.
    void setProdutos(ListaProdutos produtos);
    // Quantity of each product in the open sale, by product id; gives the ids whose quantity changed.
    QSet<QString> setQuantidades(QHash<QString, double> quantidades);
    int rowCount(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;
    const ProdutoPtr& produto(int row) const { return (*produtos_)[static_cast<size_t>(row)]; }
    // Every product of the list, also those not handed to the view yet.
    std::size_t total() const { return produtos_->size(); }

private:
    ListaProdutos produtos_ = std::make_shared<const std::vector<ProdutoPtr>>();
    std::size_t mostrados_ = 0;
    QHash<QString, double> quantidades_;
};

class ProdutoDelegate : public QStyledItemDelegate {
public:
    explicit ProdutoDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    bool grade = true;
    bool exibirEstoque = false;
    QSize tamanho{150, 160};
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// One product list (the multi-flavour products or the others) in grid or list form.
class ProdutosView : public QListView {
public:
    static constexpr int kAlturaMaximaMultissabores = 200;
    ProdutosView(std::shared_ptr<PdvController> controller, bool multissabores, QWidget* parent = nullptr);
    ProdutosListModel* modelo() const { return model_; }
    ProdutoDelegate* delegado() const { return delegate_; }
    void recarregar();
    void atualizarQuantidades();
    // Columns and tile size for the current width.
    void ajustarGrade();
    // Tile width for a given available width (the reference 150 from 600 up, else 110).
    static std::pair<int, double> colunasParaLargura(int largura);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<PdvController> c_;
    bool multissabores_;
    ProdutosListModel* model_;
    ProdutoDelegate* delegate_;
};
