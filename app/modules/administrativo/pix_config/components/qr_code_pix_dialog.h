#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QStringList>

#include "modules/administrativo/pix_config/dtos/pix_config_dto.h"
#include "shared/components/dialogs/default_dialog.h"

class PixConfigController;
class QLabel;
class QPushButton;
class QStackedWidget;
namespace utilvano {
struct PixDataPayload;
}

namespace QrCodePix {
// The key as the payload carries it: CPF/CNPJ digits only, "+55" and the phone's digits, the
// e-mail or random key unchanged.
std::optional<QString> cleanChavePix(EnumTipoChave tipo, const std::optional<QString>& chave);
utilvano::PixDataPayload toPayload(const PixConfigDto& config, double valor, const QString& txid);
QString payload(const PixConfigDto& config, double valor, const QString& txid);
}  // namespace QrCodePix

// One PIX payment's page: the code, copy, print, the amount and "Pagamento i/n".
class QrCodePixWidget : public QWidget {
    Q_OBJECT
public:
    using Imprimir = std::function<QCoro::Task<void>(QString payload, int quantidade, int posicao, QString valor)>;
    QrCodePixWidget(QString payload, int quantidade, int posicao, double valor, Imprimir imprimir, QWidget* parent = nullptr);

    const QString& payload() const { return payload_; }
    QPushButton* copiarButton() const { return copiar_; }
    QPushButton* imprimirButton() const { return imprimir_; }
    QLabel* qrLabel() const { return qr_; }
    bool copiado() const { return copiado_; }
    void copy();
    QCoro::Task<void> impressaoQrCodePix();

private:
    void desenharCopiado();
    QString payload_;
    int quantidade_;
    int posicao_;
    QString valorTexto_;
    Imprimir imprimirFn_;
    QLabel* qr_ = nullptr;
    QPushButton* copiar_ = nullptr;
    QPushButton* imprimir_ = nullptr;
    bool copiado_ = false;
};

// The static PIX code of each PIX payment of a sale, one page each; true when confirmed on the
// last page, null when cancelled.
class QrCodePixDialog : public DefaultDialog {
    Q_OBJECT
public:
    QrCodePixDialog(QWidget* context, PixConfigDto config, std::vector<double> valores, QString transacao,
                    std::shared_ptr<PixConfigController> controller, QrCodePixWidget::Imprimir imprimir);

    static QCoro::Task<std::optional<bool>> show(QWidget* context, PixConfigDto config, std::vector<double> valores, QString transacao,
                                                std::shared_ptr<PixConfigController> controller, QrCodePixWidget::Imprimir imprimir);

    int pageActive() const;
    int quantidade() const { return static_cast<int>(valores_.size()); }
    // Page i, built when first asked for.
    QrCodePixWidget* pagina(int i);
    QStackedWidget* paginas() const { return paginas_; }

    void advancePage();
    void backPage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void beforeLayout() override;

private:
    void irPara(int index);
    void atualizarAcoes();
    bool naUltima() const { return pageActive() + 1 == quantidade(); }

    std::vector<double> valores_;
    PixConfigDto config_;
    QString transacao_;
    QrCodePixWidget::Imprimir imprimir_;
    QStringList payloads_;
    std::shared_ptr<PixConfigController> controller_;
    QStackedWidget* paginas_ = nullptr;
    // Where a drag over the pages began (global x); none while no button is down.
    std::optional<int> arrasteX_;
};
