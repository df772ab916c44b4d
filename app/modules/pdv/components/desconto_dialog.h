#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QColor>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/pdv/components/abertura_caixa_dialog.h"
#include "modules/pdv/pdv_controller_desconto.h"
#include "shared/components/dialogs/default_dialog.h"

class ISolicitarPermissaoAdmin;
class PdvController;
class QLabel;
class QRadioButton;

// Every discount of the sale screen: the kind chosen by option or by V, R and P, the figure
// typed on the cents keypad (or the physical digits), validated on "CONFIRMAR" or Enter.
class DescontoDialog : public DefaultDialog {
public:
    DescontoDialog(QWidget* context, std::shared_ptr<DescontoDto> dto, QColor destaque = QColor(0x19, 0x76, 0xd2));
    ~DescontoDialog() override;

    // The record edited and validated, or nothing when cancelled.
    static QCoro::Task<std::optional<DescontoDto>> show(QWidget* context, DescontoDto dto, QColor destaque = QColor(0x19, 0x76, 0xd2));

    // A digit or "00"; nothing is the erase key.
    void tecla(const std::optional<QString>& key);
    QCoro::Task<void> confirmar();
    void escolher(TipoDesconto tipo);
    const DescontoDto& dto() const { return *dto_; }
    const QString& digitos() const { return digitos_.digitos(); }
    bool ocupado() const { return ocupado_; }
    QRadioButton* opcao(TipoDesconto tipo) const { return opcoes_.at(tipo); }
    QLabel* valor(TipoDesconto tipo) const { return valores_.at(tipo); }

private:
    void atualizar();
    std::shared_ptr<DescontoDto> dto_;
    QColor destaque_;
    DigitosCentavos digitos_;
    bool ocupado_ = false;
    ErroDeTecla erroDeTecla_;
    std::map<TipoDesconto, QRadioButton*> opcoes_;
    std::map<TipoDesconto, QLabel*> valores_;
};

// The discount dialog and the supervisor over one window. Dialogs open over the layer on top
// (the side menu), so they stay in front of it.
class DescontoUiDialogos : public IPdvDescontoUi {
public:
    // `destaque` gives the application's primary colour at each opening.
    DescontoUiDialogos(QWidget* contexto, std::shared_ptr<ISolicitarPermissaoAdmin> supervisor, std::function<QColor()> destaque = {});
    QCoro::Task<std::optional<DescontoDto>> informarDesconto(DescontoDto dto) override;
    QCoro::Task<bool> solicitarPermissaoAdmin(QString detalhes, QString mensagem, EnumTipoAutenticacao tipo) override;

private:
    QWidget* contexto() const;
    QPointer<QWidget> contexto_;
    std::shared_ptr<ISolicitarPermissaoAdmin> supervisor_;
    std::function<QColor()> destaque_;
};

// The sale page's discount dialogs: a child of the page that leaves the controller with it.
class PdvDescontoTela : public QObject, public DescontoUiDialogos {
public:
    PdvDescontoTela(QWidget* pagina, std::shared_ptr<PdvController> controller, std::shared_ptr<ISolicitarPermissaoAdmin> supervisor,
                    std::function<QColor()> destaque);
    ~PdvDescontoTela() override;

private:
    std::weak_ptr<PdvController> c_;
};
