#pragma once

#include <memory>

#include <QFrame>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class IFoodMerchantDataStore;
class QLabel;
class QToolButton;
class ShimmerWidget;

// The store's status on the marketplace as one row: green check when it is open there, grey
// block when not, a refresh button and, on a tap (or Enter), the status dialog.
class MerchantDetailWidget : public QFrame {
    Q_OBJECT
public:
    explicit MerchantDetailWidget(std::shared_ptr<IFoodMerchantDataStore> store, QWidget* parent = nullptr);
    ~MerchantDetailWidget() override;

    QLabel* tituloLabel() const { return titulo_; }
    QLabel* subtituloLabel() const { return subtitulo_; }
    QLabel* iconeLabel() const { return icone_; }
    QToolButton* recarregarButton() const { return recarregar_; }
    ShimmerWidget* shimmer() const { return shimmer_; }
    bool disponivel() const;
    bool recarregando() const;
    // "check" or "block", or empty while reloading.
    QString iconeMostrado() const { return iconeMostrado_; }

    QCoro::Task<void> recarregar();
    QCoro::Task<void> abrirStatus();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void atualizar();

    std::shared_ptr<IFoodMerchantDataStore> store_;
    QLabel* icone_ = nullptr;
    QLabel* titulo_ = nullptr;
    QLabel* subtitulo_ = nullptr;
    ShimmerWidget* shimmer_ = nullptr;
    QToolButton* recarregar_ = nullptr;
    QString iconeMostrado_;
    int versao_ = 0;
    std::unique_ptr<Reaction<int>> reacao_;
};

// "Status da loja": the checks of the first status entry and the note on the delay.
namespace StatusLojaDialog {
QCoro::Task<void> show(QWidget* context, const IFoodMerchantDataStore& store);
// The dialog itself, not yet shown (for tests and pictures).
class DefaultDialog* criar(QWidget* context, const IFoodMerchantDataStore& store);
}  // namespace StatusLojaDialog
