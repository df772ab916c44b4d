#pragma once

#include <functional>

#include <QPointer>
#include <qcoro/qcorotask.h>

#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood.h"

class AtivacaoDialog;
class IUrlOpener;
class ConfiguracaoIFoodStore;
class QLabel;
class QProgressBar;
class QToolButton;
class QWidget;

// Signs the store in to the marketplace: asks for a user code, shows it with the portal's address,
// and exchanges the code the merchant brings back for the tokens, which go into the page's store
// (switched on); the page stores them when it saves.
class IFoodAtivacaoDialog {
public:
    // `store` gives the page's settings store at the moment of the exchange (or none).
    // `urls` opens the portal's address (the desktop's by default).
    IFoodAtivacaoDialog(QWidget* context, std::function<ConfiguracaoIFoodStore*()> store, IUrlOpener* urls = nullptr);
    ~IFoodAtivacaoDialog();

    static QCoro::Task<void> show(QWidget* context, std::function<ConfiguracaoIFoodStore*()> store);
    // Opens the dialog and starts the user code request; completes when it closes.
    QCoro::Task<void> exec();

    AtivacaoDialog* dialog() const;
    QLabel* codigoLabel() const { return codigo_; }
    QLabel* falhaLabel() const { return falha_; }
    QToolButton* copiarButton() const { return copiar_; }
    const std::optional<ApiIFoodUserCode>& userCode() const { return userCode_; }
    bool falhou() const { return falhou_; }

    // Whether the portal's address may be opened: https on the portal host setting's host.
    static bool enderecoConfiavel(const QString& endereco);

private:
    QCoro::Task<void> pedirCodigo();
    QCoro::Task<void> concluir();
    void atualizar();

    QPointer<AtivacaoDialog> dialog_;
    std::function<ConfiguracaoIFoodStore*()> store_;
    QLabel* codigo_ = nullptr;
    QLabel* falha_ = nullptr;
    QProgressBar* progresso_ = nullptr;
    QToolButton* copiar_ = nullptr;
    std::optional<ApiIFoodUserCode> userCode_;
    bool falhou_ = false;
    QString textoFalha_;
    bool concluindo_ = false;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};
