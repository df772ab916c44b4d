#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include "modules/dashboard/components/atualizacao_aplicativo.h"
#include "modules/dashboard/dashboard_controller.h"
#include "shared/stores/observable.h"

class BaseCentralizadaStore;
class StatusSincronizacaoCloudIcon;

class AvisoConfigNFCePendenteController;
class CertificadoDigitalDisponivelController;
class QBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

// The dashboard's stores, shared by the page and its parts, and the refresh of all of them.
struct DashboardManager {
    std::shared_ptr<DashboardController> controller;
    std::shared_ptr<TotalVendasHojeCardController> totalVendasHoje;
    std::shared_ptr<TotaisCaixaAtualCardController> totaisCaixaAtual;
    std::shared_ptr<TotalAReceberCardController> totalAReceber;
    std::shared_ptr<DashboardAlertasController> alertas;
    // The newer-certificate check; none: the check finds nothing.
    std::shared_ptr<CertificadoDigitalDisponivelController> certificado;
    // The pending NFC-e settings notice; none: no notice.
    std::shared_ptr<AvisoConfigNFCePendenteController> avisoConfigNFCePendente;
    // The digital account's balance; read, not awaited, once the dashboard's own load found the
    // account on. None: no balance card.
    std::shared_ptr<ContaDigitalCardController> contaDigital;
    // Starts every load at once and waits for all; the first failure goes on after the others.
    QCoro::Task<void> load();
};

// What the page needs of the application around it.
struct DashboardPageAmbiente {
    std::function<QString()> nomeAplicativo;
    std::function<std::optional<QString>()> operadorNome;  // null while nobody is logged in
    std::function<bool()> isAdmin;
    std::function<std::optional<int>()> funcaoOperador;  // EnumFuncaoOperador, null without operator
    std::function<bool(const QString& path)> rotaExiste;
    // Opens a page over the dashboard; completes when it closes.
    std::function<QCoro::Task<void>(const QString& path)> abrir;
    // Opens a report with preset filters, marked as opened from the dashboard so that it
    // filters at once.
    std::function<QCoro::Task<void>(const QString& path, const QVariantMap& args)> abrirRelatorioFiltrado;
    std::function<void()> sair;  // the operator leaves: the login page replaces the stack
    // The update: the newest published version, and the download that starts the installer
    // (reports bytes received and total, from any thread).
    std::function<QCoro::Task<QString>()> versaoDisponivel;
    std::function<QCoro::Task<void>(std::function<void(qint64, qint64)> progresso)> baixarAtualizacao;
    // The certificate check: throws its warning when the certificate is expired or near it.
    std::function<QCoro::Task<void>()> verificarCertificado;
    // Whole days in offline contingency, -1 when not in contingency.
    std::function<QCoro::Task<int>()> verificarContingencia;
    // A printer configuration for a built-in printer, when the device has one and none exists.
    std::function<void()> criarConfiguracaoInnerPrinter;
    // The running version's release notes, once per version.
    std::function<QCoro::Task<void>(QWidget* context)> exibirNovidades;
    // The digital account's panel in the external browser (the balance card's tap).
    std::function<void()> abrirContaDigital;
    // The centralised base's store (the status icon and the cloud-error card); none hides both.
    BaseCentralizadaStore* baseCentralizada = nullptr;
};

// The home screen: app bar, value cards, module grid and alerts.

class DashboardPage : public QWidget {
public:
    DashboardPage(DashboardManager manager, DashboardPageAmbiente ambiente, QWidget* parent = nullptr);
    ~DashboardPage() override;

    // Refreshes everything, then runs the minimum-version check (the page's first show); the
    // five start-up checks begin half a second after it is called.
    QCoro::Task<void> iniciar();
    // The "Caixa" tile: the sale screen, unless NFC-e has been in offline contingency for 30
    // days or more.
    QCoro::Task<void> abrirCaixa();
    QCoro::Task<void> toRoute(const QString& path);
    QCoro::Task<void> toRelatorioFiltrado(const QString& path, const QVariantMap& args);
    // The update control: asks, then downloads behind the progress dialog.
    QCoro::Task<void> update();
    QCoro::Task<void> getUpdate();
    AtualizacaoAplicativo::Ganchos ganchosAtualizacao() const;
    void refazer();
    // The synchronisation icon and the cloud-error card: settings when disabled (administrators),
    // else the status dialog.
    QCoro::Task<void> onPressedSincronizacao();

    // True once the first refresh of `iniciar` has ended (its figures, or their errors, are on
    // the cards); the page is repainted then.
    bool figurasCarregadas() const { return figurasCarregadas_; }
    // Module grid tiles visible now, in order ("BtnCaixa", ...).
    QStringList modulosVisiveis() const;
    bool cardsEmDuasColunas() const { return duasColunas_; }
    int colunasCards() const { return colunasCards_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Card;
    struct Modulo;
    void montarAppBar(QBoxLayout* layout);
    void montarCards(QBoxLayout* layout);
    void aplicarLayoutCards();
    void montarGrade(QBoxLayout* layout);
    void posicionarGrade();
    void montarAlertas(QBoxLayout* layout);
    void montarAvisoConfigNFCePendente(QBoxLayout* layout);
    void atualizarAvisoConfigNFCePendente();
    void atualizarAppBar();
    void atualizarCards();
    void atualizarAlertas();
    void agendarVerificacoes();
    void atualizarSincronizacao();

    DashboardManager m_;
    DashboardPageAmbiente amb_;
    std::vector<DashboardSinal::Inscricao> inscricoes_;

    QWidget* appBar_ = nullptr;
    QLabel* titulo_ = nullptr;
    QPushButton* atualizacaoTexto_ = nullptr;
    QToolButton* atualizacaoIcone_ = nullptr;
    QToolButton* olho_ = nullptr;
    QWidget* faixaOperador_ = nullptr;
    QPushButton* operador_ = nullptr;
    StatusSincronizacaoCloudIcon* sincIcone_ = nullptr;
    QWidget* sincCardHost_ = nullptr;
    QWidget* sincCard_ = nullptr;
    std::unique_ptr<Reaction<QString>> sincReaction_;

    QWidget* cardsArea_ = nullptr;
    QWidget* cardsGrade_ = nullptr;
    QGridLayout* cardsGradeLayout_ = nullptr;
    std::vector<std::unique_ptr<Card>> cards_;
    bool duasColunas_ = false;
    int colunasCards_ = 0;
    bool cardsMontados_ = false;
    QString cardsMostrados_;
    bool figurasCarregadas_ = false;

    QWidget* grade_ = nullptr;
    std::vector<std::unique_ptr<Modulo>> modulos_;

    QWidget* avisoNFCe_ = nullptr;
    QWidget* alertas_ = nullptr;
    QLabel* badge_ = nullptr;
    QToolButton* alertasCabecalho_ = nullptr;
    QWidget* alertasCorpo_ = nullptr;
    QBoxLayout* alertasLinhas_ = nullptr;
};
