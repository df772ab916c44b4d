#include "modules/integracoes/delivery/submodules/ifood/configuracao/configuracao_ifood_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "modules/integracoes/delivery/submodules/ifood/components/ifood_ativacao_dialog.h"
#include "modules/integracoes/delivery/submodules/ifood/components/merchant_detail_widget.h"
#include "modules/integracoes/delivery/submodules/ifood/configuracao/configuracao_ifood_controller.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"

ConfiguracaoIFoodPage::ConfiguracaoIFoodPage(std::shared_ptr<ConfiguracaoIFoodController> controller, QWidget* parent)
    : ScaffoldForm(QStringLiteral("iFood"), controller, {}, parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("ConfiguracaoIFoodPage"));
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    habilitado_ = new QCheckBox(QStringLiteral("Habilitar integração com o iFood"), corpo);
    habilitado_->setObjectName(QStringLiteral("Habilitar iFood"));
    col->addWidget(habilitado_);
    situacao_ = new QLabel(corpo);
    situacao_->setObjectName(QStringLiteral("situacaoIFood"));
    situacao_->setWordWrap(true);
    col->addWidget(situacao_);
    homologacao_ = new QLabel(QStringLiteral("USANDO CREDENCIAIS DE HOMOLOGAÇÃO"), corpo);
    homologacao_->setStyleSheet(QStringLiteral("QLabel { color: #e65100; font-weight: bold; }"));
    col->addWidget(homologacao_);
    conectar_ = new QPushButton(corpo);
    conectar_->setObjectName(QStringLiteral("Btn conectar iFood"));
    conectar_->setAutoDefault(true);
    col->addWidget(conectar_, 0, Qt::AlignLeft);
    lojaRotulo_ = new QLabel(QStringLiteral("Loja no iFood"), corpo);
    col->addWidget(lojaRotulo_);
    loja_ = new QComboBox(corpo);
    loja_->setObjectName(QStringLiteral("Loja iFood"));
    loja_->setMinimumHeight(40);
    col->addWidget(loja_);
    erro_ = new QLabel(corpo);
    erro_->setObjectName(QStringLiteral("erroIFood"));
    erro_->setWordWrap(true);
    erro_->setStyleSheet(QStringLiteral("QLabel { color: #c62828; }"));
    col->addWidget(erro_);
    tileHost_ = new QWidget(corpo);
    tileLayout_ = new QVBoxLayout(tileHost_);
    tileLayout_->setContentsMargins(0, 0, 0, 0);
    col->addWidget(tileHost_);
    // One under the other: side by side they do not fit a narrow window.
    auto* acoes = new QVBoxLayout;
    acoes->setSpacing(8);
    sincronizar_ = new QPushButton(QStringLiteral("Sincronizar cardápio"), corpo);
    sincronizar_->setObjectName(QStringLiteral("Btn sincronizar cardapio iFood"));
    sincronizar_->setAutoDefault(true);
    limpar_ = new QPushButton(QStringLiteral("Limpar cardápio no iFood"), corpo);
    limpar_->setObjectName(QStringLiteral("Btn limpar cardapio iFood"));
    limpar_->setAutoDefault(true);
    acoes->addWidget(sincronizar_, 0, Qt::AlignLeft);
    acoes->addWidget(limpar_, 0, Qt::AlignLeft);
    col->addLayout(acoes);
    addWidget(corpo);
    connect(sincronizar_, &QPushButton::clicked, this, [this] {
        QCoro::Task<void> t = sincronizarCardapio();
        detach(std::move(t));
    });
    connect(limpar_, &QPushButton::clicked, this, [this] {
        QCoro::Task<void> t = limparCardapio();
        detach(std::move(t));
    });

    connect(habilitado_, &QCheckBox::toggled, this, [this](bool on) {
        if (preenchendo_ || !controller_->configuracao()) return;
        controller_->configuracao()->setHabilitado(on);
        controller_->formChanged = true;
        atualizar();
    });
    connect(conectar_, &QPushButton::clicked, this, [this] {
        QCoro::Task<void> t = conectar();
        detach(std::move(t));
    });
    connect(loja_, &QComboBox::activated, this, [this](int index) {
        QCoro::Task<void> t = escolherLoja(index);
        detach(std::move(t));
    });
    ConfiguracaoIFoodController* c = controller_.get();
    reacao_ = std::make_unique<Reaction<int>>(
        [c] {
            (void)c->restauranteInfo.value();
            (void)c->carregandoInformacoesRestaurante.value();
            return c->versao.value();
        },
        [this](const int&) { atualizar(); });
    atualizar();
    start();
}

ConfiguracaoIFoodPage::~ConfiguracaoIFoodPage() = default;

void ConfiguracaoIFoodPage::atualizar()
{
    preenchendo_ = true;
    ConfiguracaoIFoodStore* s = controller_->configuracao();
    const bool conectado = s && s->accessToken.peek().has_value();
    habilitado_->setEnabled(s != nullptr);
    habilitado_->setChecked(s && s->habilitado.peek());
    situacao_->setText(conectado ? QStringLiteral("Aplicativo conectado ao iFood.")
                                 : QStringLiteral("Conecte o aplicativo ao iFood para receber os pedidos da sua loja."));
    homologacao_->setVisible(ApiIFoodCredenciais::producao() == std::optional<bool>(false));
    conectar_->setText(conectado ? QStringLiteral("CONECTAR NOVAMENTE") : QStringLiteral("CONECTAR AO IFOOD"));
    conectar_->setEnabled(s != nullptr);
    const bool mostraLoja = s && s->configurado.peek();
    // Only for a stored row that is switched on and signed in: the push reads the stored one.
    const bool catalogo = mostraLoja && controller_->temCatalogo() && !controller_->formChanged;
    sincronizar_->setVisible(controller_->temCatalogo());
    limpar_->setVisible(controller_->temCatalogo());
    sincronizar_->setEnabled(catalogo);
    limpar_->setEnabled(catalogo);
    lojaRotulo_->setVisible(mostraLoja);
    loja_->setVisible(mostraLoja);
    loja_->clear();
    loja_->addItem(QStringLiteral("Selecione a loja"), QString());
    for (const MerchantIFood& m : controller_->restaurantes)
        loja_->addItem(m.name.value_or(m.id.value_or(QString())), m.id.value_or(QString()));
    const int atual = s && s->merchantId.peek() ? loja_->findData(*s->merchantId.peek()) : 0;
    loja_->setCurrentIndex(atual < 0 ? 0 : atual);
    erro_->setVisible(controller_->erroAoCarregarInformacoesRestaurante.peek());
    erro_->setText(controller_->erroAoReconectarApi.peek()
                       ? QStringLiteral("Não foi possível reconectar ao iFood: %1 Conecte o aplicativo novamente.")
                             .arg(controller_->textoErroRestaurante)
                       : controller_->textoErroRestaurante);
    const std::shared_ptr<IFoodMerchantDataStore>& info = controller_->restauranteInfo.peek();
    if (tile_ && (!info || controller_->carregandoInformacoesRestaurante.peek())) {
        tile_->deleteLater();
        tile_ = nullptr;
    }
    if (info && !tile_ && mostraLoja) {
        tile_ = new MerchantDetailWidget(info, tileHost_);
        tileLayout_->addWidget(tile_);
    }
    preenchendo_ = false;
}

QCoro::Task<void> ConfiguracaoIFoodPage::conectar()
{
    QPointer<ConfiguracaoIFoodPage> self(this);
    std::shared_ptr<ConfiguracaoIFoodController> c = controller_;
    const std::optional<QString> antes = c->configuracao() ? c->configuracao()->accessToken.peek() : std::nullopt;
    QCoro::Task<void> t = IFoodAtivacaoDialog::show(this, [c] { return c->configuracao(); });
    co_await std::move(t);
    if (!self || !c->configuracao() || c->configuracao()->accessToken.peek() == antes) co_return;
    c->formChanged = true;
    atualizar();
    // The client takes its token from the stored row: the new pair is saved before the merchants
    // are asked for.
    QCoro::Task<void> salvando = salvarAction();
    co_await std::move(salvando);
    if (!self || c->formChanged) co_return;
    QCoro::Task<void> r = c->carregarRestaurantes();
    co_await std::move(r);
}

QCoro::Task<void> ConfiguracaoIFoodPage::escolherLoja(int index)
{
    std::shared_ptr<ConfiguracaoIFoodController> c = controller_;
    if (preenchendo_ || !c->configuracao()) co_return;
    const QString id = loja_->itemData(index).toString();
    c->configuracao()->merchantId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    c->formChanged = true;
    QCoro::Task<void> t = c->carregarInfoRestaurante(c->configuracao()->merchantId.peek());
    co_await std::move(t);
}

QCoro::Task<void> ConfiguracaoIFoodPage::sincronizarCardapio()
{
    QPointer<ConfiguracaoIFoodPage> self(this);
    std::shared_ptr<ConfiguracaoIFoodController> c = controller_;
    QCoro::Task<bool> pergunta =
        ConfirmDialog::confirm(this, QStringLiteral("iFood"), QStringLiteral("Sincronizar todas as informações com o iFood"), QStringLiteral("SINCRONIZAR"));
    const bool sim = co_await std::move(pergunta);
    if (!self || !sim) co_return;
    try {
        std::function<QCoro::Task<void>(LoadingDialogController&)> operacao = [c](LoadingDialogController&) { return c->sincronizarApi(); };
        QCoro::Task<void> t = LoadingDialog::inProgress<void>(this, QStringLiteral("Sincronizando com o iFood..."), operacao);
        co_await std::move(t);
    } catch (...) {
        if (self) detach(ErrorDialog::show(this, std::current_exception()));
        co_return;
    }
    if (!self) co_return;
    QCoro::Task<void> ok = SuccessDialog::ok(this, QStringLiteral("Sincronização realizada com sucesso."));
    co_await std::move(ok);
}

QCoro::Task<void> ConfiguracaoIFoodPage::limparCardapio()
{
    QPointer<ConfiguracaoIFoodPage> self(this);
    std::shared_ptr<ConfiguracaoIFoodController> c = controller_;
    QCoro::Task<bool> pergunta =
        ConfirmDialog::confirm(this, QStringLiteral("iFood"), QStringLiteral("Limpar todos os dados no iFood?"), QStringLiteral("LIMPAR"));
    const bool sim = co_await std::move(pergunta);
    if (!self || !sim) co_return;
    try {
        std::function<QCoro::Task<void>(LoadingDialogController&)> operacao = [c](LoadingDialogController&) { return c->limparBaseApi(); };
        QCoro::Task<void> t = LoadingDialog::inProgress<void>(this, QStringLiteral("Limpando cardápio no iFood..."), operacao);
        co_await std::move(t);
    } catch (...) {
        if (self) detach(ErrorDialog::show(this, std::current_exception()));
        co_return;
    }
    if (!self) co_return;
    QCoro::Task<void> ok = SuccessDialog::ok(this, QStringLiteral("Cardápio excluído."));
    co_await std::move(ok);
}
