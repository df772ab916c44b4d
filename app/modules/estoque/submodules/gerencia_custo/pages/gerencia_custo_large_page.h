#pragma once

#include <memory>
#include <vector>

#include <QWidget>

class GerenciaCustoController;
class GerenciaCustoStore;
class QLineEdit;
class QTableWidget;
template <typename T>
class Reactions;

// The table of a wide window: cost, other costs, and the margin and sale price typed in place,
// each recomputing the other. Enter walks down a column.
class GerenciaCustoLargePage : public QWidget {
    Q_OBJECT
public:
    explicit GerenciaCustoLargePage(std::shared_ptr<GerenciaCustoController> controller, QWidget* parent = nullptr);
    ~GerenciaCustoLargePage() override;

    QTableWidget* tabela() const { return tabela_; }
    QLineEdit* margemField(int row) const;
    QLineEdit* precoVendaField(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Linha {
        std::shared_ptr<GerenciaCustoStore> store;
        QLineEdit* margem = nullptr;
        QLineEdit* precoVenda = nullptr;
    };
    void reconstruir();
    QWidget* campo(const QString& prefixo, QLineEdit*& edit, const QString& nome);
    void alterouPreco(size_t i);
    void alterouMargem(size_t i);
    void pintarMargem(const Linha& l);

    std::shared_ptr<GerenciaCustoController> controller_;
    QTableWidget* tabela_;
    std::vector<Linha> linhas_;
    std::unique_ptr<Reactions<QString>> reacoes_;
};
