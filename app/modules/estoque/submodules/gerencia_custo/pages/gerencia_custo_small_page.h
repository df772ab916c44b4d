#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

class GerenciaCustoController;
class QListWidget;
template <typename T>
class Reactions;

// The list of a narrow window: each product with its price, cost and margin; a tap (or Enter)
// opens the keypad for its sale price.
class GerenciaCustoSmallPage : public QWidget {
    Q_OBJECT
public:
    explicit GerenciaCustoSmallPage(std::shared_ptr<GerenciaCustoController> controller, QWidget* parent = nullptr);
    ~GerenciaCustoSmallPage() override;

    QListWidget* lista() const { return lista_; }
    QCoro::Task<void> informarPreco(int row);

private:
    void reconstruir();
    void atualizar(int row);

    std::shared_ptr<GerenciaCustoController> controller_;
    QListWidget* lista_;
    std::unique_ptr<Reactions<QString>> reacoes_;
    bool abrindo_ = false;
};
