#pragma once

#include <memory>

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class FotoProdutoController;
class FotoProdutoWidget;
class ProdFotoStore;
class ProdutoCadastroController;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QToolButton;

// The photos at the top of the product page: up to 7 pictures from the crop editor, one of
// them the main one, each removable. Only the edit store changes; the page's save writes them.
class ProdutoFotosCadastroWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximoFotos = 7;
    explicit ProdutoFotosCadastroWidget(std::shared_ptr<ProdutoCadastroController> controller, QWidget* parent = nullptr);
    ~ProdutoFotosCadastroWidget() override;

    // The crop editor's pictures appended; the first one of a product without photos is the main one.
    void adicionarFotos(const QList<QByteArray>& imagens);
    void usarComoPrincipal(const std::shared_ptr<ProdFotoStore>& foto);
    // A photo never stored is dropped; a stored one is stamped deleted. The main flag moves on.
    void remover(const std::shared_ptr<ProdFotoStore>& foto);
    void selecionar(int indice);
    QCoro::Task<void> adicionarNovaImagem();
    QCoro::Task<void> menuFotoSelecionada();

    QWidget* placeholder() const { return vazio_; }
    QWidget* preview() const { return preview_; }
    QLabel* chipPrincipal() const { return chip_; }
    QToolButton* addTile() const { return addTile_; }
    QList<QToolButton*> thumbnails() const { return thumbs_; }
    void redesenhar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* novoAddTile();
    std::shared_ptr<ProdutoCadastroController> c_;
    std::shared_ptr<FotoProdutoController> semFoto_;
    QStackedWidget* pilha_ = nullptr;
    QWidget* vazio_ = nullptr;
    QToolButton* addTileVazio_ = nullptr;
    QWidget* comFotos_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* chip_ = nullptr;
    QHBoxLayout* faixa_ = nullptr;
    QToolButton* addTile_ = nullptr;
    QList<QToolButton*> thumbs_;
    QPoint posicao_;
    std::unique_ptr<Reaction<QString>> reacao_;
};
