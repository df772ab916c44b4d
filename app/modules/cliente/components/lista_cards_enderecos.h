#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/cidade/cidade_dto.h"
#include "shared/stores/observable.h"

class ClienteEnderecoStore;
class ClienteStore;
class ICidadeService;
class QFrame;
class QToolButton;
class QVBoxLayout;

// A customer's addresses as cards: "Endereço" with "+", one card per address with its menu
// (principal, edit, delete) and, when `selecionavel`, a tap choosing the address.
class ListaCardsEnderecos : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool selecionavel = false;
        bool permiteExcluir = true;
        std::function<void(bool)> onChanged;
        // The company's city, where a new address starts.
        std::function<std::optional<CidadeDto>()> cidadeEmpresa;
    };
    ListaCardsEnderecos(std::shared_ptr<ClienteStore> cliente, std::shared_ptr<ICidadeService> cidadeService, Options options,
                        QWidget* parent = nullptr);
    ~ListaCardsEnderecos() override;

    QToolButton* adicionarButton() const { return adicionar_; }
    QList<QFrame*> cards() const;
    // The card's menu button.
    QToolButton* menuButton(int card) const;

    // The card actions as the menu runs them.
    void usarComoPrincipal(const std::shared_ptr<ClienteEnderecoStore>& endereco);
    void excluir(const std::shared_ptr<ClienteEnderecoStore>& endereco);
    void selecionar(const std::shared_ptr<ClienteEnderecoStore>& endereco);
    QCoro::Task<void> editar(std::shared_ptr<ClienteEnderecoStore> endereco);
    // Where the dialog's result goes: a same id updates that card, else a new card.
    void receber(std::shared_ptr<ClienteEnderecoStore> resultado);
    void redesenhar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> abrirMenu(std::shared_ptr<ClienteEnderecoStore> endereco, QPoint posicao);
    void changed();

    std::shared_ptr<ClienteStore> cliente_;
    std::shared_ptr<ICidadeService> cidadeService_;
    Options options_;
    QToolButton* adicionar_;
    QVBoxLayout* cards_;
    QList<QFrame*> cardWidgets_;
    QList<QToolButton*> menuButtons_;
    std::vector<std::shared_ptr<ClienteEnderecoStore>> mostrados_;
    std::unique_ptr<Reaction<QString>> reacao_;
};
