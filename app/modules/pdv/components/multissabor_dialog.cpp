/*
 * Lets the user compose one product out of several flavours and puts the result in the current
 * sale. The dialog shows a row per candidate; plus and minus change the controller's list of
 * chosen items, which recalculates the total, and atualizar() then redraws the rows from it.
 * Confirming runs the controller's save(), which validates the choice, asks for complements when a
 * group requires them and only then adds the items to the sale. Until that point the sale is
 * untouched, so cancelling has nothing to undo.
 */
#include "modules/pdv/components/multissabor_dialog.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/pdv/pdv_controller.h"
#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/services/prod_composicao_service.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// A single static object, so that multissabor() can return a reference even when there is no
// product or it has no flavour settings.
const ProdMultissaborDto& multissaborVazio()
{
    static const ProdMultissaborDto vazio;
    return vazio;
}

QWidget* fotoSabor()
{
    auto* foto = new QLabel;
    foto->setFixedSize(48, 48);
    foto->setAlignment(Qt::AlignCenter);
    foto->setStyleSheet(QStringLiteral("background: #eeeef0; border-radius: 8px;"));
    AppIcons::setOn(foto, AppIcons::Kind::empty, QColor(0xae, 0xae, 0xb2), 22);
    return foto;
}

// Without a focus policy the button does not take the keyboard focus when pressed. It has no
// parent yet; the row's layout gives it one.
QToolButton* botaoSabor(AppIcons::Kind icone, const QString& nome)
{
    auto* b = new QToolButton;
    b->setObjectName(nome);
    b->setFixedSize(32, 32);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    b->setIcon(AppIcons::icon(icone, QColor(QStringLiteral("#3a3a3f"))));
    return b;
}

}  // namespace

// ---- controller ----

InformarProdutosMultissaborController::InformarProdutosMultissaborController(std::shared_ptr<ProdComposicaoService> composicao,
                                                                             std::shared_ptr<PdvController> pdv)
    : composicao_(std::move(composicao)), pdv_(std::move(pdv))
{
}

// Falls back to the empty settings, so callers need no null test.
const ProdMultissaborDto& InformarProdutosMultissaborController::multissabor() const
{
    return prodMultissabor && prodMultissabor->prodMultissabor ? *prodMultissabor->prodMultissabor : multissaborVazio();
}

// An unset or negative limit becomes 0, which podeInserirSabores() reads as no limit.
int InformarProdutosMultissaborController::limiteSabores() const { return std::max(0, multissabor().limiteSabores.value_or(0)); }

double InformarProdutosMultissaborController::qtdTotalAdicionada() const
{
    double soma = 0;
    for (const VendaItemPtr& i : itensMultissabor.items()) soma += i->qtd.peek();
    return soma;
}

// Tested before an addition: with a limit of 3, a total of 2 still allows another flavour and a
// total of 3 does not.
bool InformarProdutosMultissaborController::podeInserirSabores() const
{
    return limiteSabores() == 0 || qtdTotalAdicionada() < limiteSabores();
}

// Sums over the list because the same flavour can be in it several times: each press of plus adds
// an entry of its own instead of raising a quantity.
double InformarProdutosMultissaborController::quantidadeDoSabor(const QString& idProduto) const
{
    double soma = 0;
    for (const VendaItemPtr& i : itensMultissabor.items())
        if (i->idProduto == idProduto) soma += i->qtd.peek();
    return soma;
}

void InformarProdutosMultissaborController::adicionarSabor(VendaItemPtr sabor)
{
    action([&] {
        // The item arrives as a clone of a candidate; fresh base fields keep it from carrying over
        // the candidate's, id included.
        sabor->base = BaseStoreFields();
        itensMultissabor.add(std::move(sabor));
        calcularValorTotalMultissabor();
    });
}

// Takes out only the first entry with the same product, so one call undoes one addition. Entries
// are matched by idProduto, not by object, and with no match the list stays as it was.
void InformarProdutosMultissaborController::removerSabor(const VendaItemStore& sabor)
{
    action([&] {
        itensMultissabor.modify([&](std::vector<VendaItemPtr>& v) {
            auto it = std::find_if(v.begin(), v.end(), [&](const VendaItemPtr& i) { return i->idProduto == sabor.idProduto; });
            if (it != v.end()) v.erase(it);
        });
        calcularValorTotalMultissabor();
    });
}

// Has to run after each change of the list, as adicionarSabor() and removerSabor() do, because the
// total is stored and not derived on reading. Without the composition service it is 0.
double InformarProdutosMultissaborController::calcularValorTotalMultissabor()
{
    const double v = composicao_ ? composicao_->calcularValorTotalMultissabor(multissabor(), itensMultissabor.items()) : 0;
    valorTotalMultissabor = v;
    return v;
}

// Returns nothing, so a choice that breaks the rules can stop save() only by an exception.
void InformarProdutosMultissaborController::validate() const
{
    ProdComposicaoService::validarSabores(multissabor(), itensMultissabor.items());
}

// Returns false only when the complements dialog is refused; an invalid choice leaves as an
// exception. Both happen before the sale is changed. Members are still read after the await, so
// the caller must keep this controller alive, as confirmar() does with its shared_ptr.
QCoro::Task<bool> InformarProdutosMultissaborController::save()
{
    validate();
    auto pdv = pdv_;
    // Taken before the dialog opens, so the items go to this sale even if the controller's current
    // one is replaced meanwhile.
    const VendaStorePtr venda = pdv->venda.peek();
    const QString idVenda = venda->base.peek().id.value_or(QString());
    // Copies the list but not the items: the changes below act on the same objects the list holds.
    std::vector<VendaItemPtr> itens = itensMultissabor.items();
    std::vector<ComplementoItemPtr> grupos;
    if (composicao_)
        grupos = VendaItemComplementoItemStoreFactory::fromComplementosDto(composicao_->montarComplementosMultissabor(multissabor(), itens));
    std::vector<ComplementoItemPtr> escolhidos;
    // One group with a minimum above 0 is enough to open the dialog, which then gets all the
    // groups, optional ones too. When every minimum is 0 the dialog is skipped and no complement
    // is chosen.
    const bool obrigatorio =
        std::any_of(grupos.begin(), grupos.end(), [](const ComplementoItemPtr& c) { return c->limiteMinimo.peek() > 0; });
    if (obrigatorio) {
        // Never added to the sale: it only carries the choice.
        VendaItemPtr provisorio = VendaItemStoreFactory::novo(pdv_complementos::produtoVenda(*prodMultissabor), 1, idVenda);
        pdv_complementos::ordenarComplementoItens(grupos);
        provisorio->setComplementoItens(grupos);
        auto dialogo = pdv->showDialogInformarComplementos(provisorio, grupos);
        const bool ok = co_await std::move(dialogo);
        if (!ok) co_return false;
        // The answer is read back from the provisional item, and only the selected complements are
        // kept.
        for (const ComplementoItemPtr& c : provisorio->complementoItens())
            if (c->selecionado.peek()) escolhidos.push_back(c);
        complementos.insert(complementos.end(), escolhidos.begin(), escolhidos.end());
    }
    // There is no await in here, so the event loop cannot run between the first change to an item
    // and the last addition to the sale.
    action([&] {
        for (const VendaItemPtr& item : itens) {
            std::vector<ComplementoItemPtr> copias;
            // Every item gets its own clones, with fresh base fields and linked to that item's id.
            // Two items and three chosen complements give six clones; sharing one object would
            // leave it linked to the last item only.
            for (const ComplementoItemPtr& c : escolhidos) {
                ComplementoItemPtr n = c->clone();
                n->base = std::make_shared<BaseStoreFields>();
                n->idVendaItem = item->base.peek().id;
                copias.push_back(std::move(n));
            }
            item->setComplementoItens(std::move(copias));
        }
        // A single entry goes to the sale as an ordinary item, with its own value and quantity.
        // From two on, even of the same flavour, the service works out values and quantities, and
        // all of them point to one composition of quantity 1 that stands for the whole product.
        if (itens.size() > 1) {
            composicao_->calcularValorQtdItensMultissabor(multissabor(), itens);
            const ProdutoDto& p = *prodMultissabor;
            auto composicao = std::make_shared<VendaItemComposicaoStore>(VendaItemComposicaoStore::Campos{
                .casasDecimaisUnidade = p.prodUnidade->numeroCasasDecimais.value_or(0),
                .descricao = p.descricao,
                .descricaoUnidade = p.prodUnidade->descricao,
                .idPontoImpressaoConfig = p.pontoImpressao ? p.pontoImpressao->base.id : std::nullopt,
                .idProduto = p.base.id,
                .idVenda = idVenda,
                .qtd = 1,
                .tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor,
                .itens = itens,
            });
            for (const VendaItemPtr& i : itens) i->composicao = composicao;
        }
        // Comes last, so the sale receives items that already have their complements, values and
        // composition.
        for (const VendaItemPtr& i : itens) venda->adicionarItem(i);
    });
    co_return true;
}

QString InformarProdutosMultissaborController::toString() const
{
    QStringList l;
    l << QStringLiteral("itensMultissabor: %1").arg(itensMultissabor.items().size());
    l << QStringLiteral("valorTotalMultissabor: ") + QString::number(valorTotalMultissabor.peek());
    l << QStringLiteral("limiteSabores: %1").arg(limiteSabores());
    l << QStringLiteral("qtdTotalAdicionada: ") + QString::number(qtdTotalAdicionada());
    l << QStringLiteral("podeInserirSabores: ") + (podeInserirSabores() ? QStringLiteral("true") : QStringLiteral("false"));
    return l.join(QStringLiteral(",\n"));
}

// ---- dialog ----

bool InformarProdutosMultissabor::telaCheia(const QWidget* context)
{
    // One short side is enough: 440 by 800 and 1024 by 390 both give true, 450 by 400 gives false.
    // Without a context the answer is false.
    const QWidget* janela = context ? context->window() : nullptr;
    return janela && (janela->width() < 450 || janela->height() < 400);
}

// The options are built by a lambda before the base class exists, which is why it relies on the
// static telaCheia() and not on the member telaCheia_, set only in the body.
InformarProdutosMultissabor::InformarProdutosMultissabor(QWidget* context, std::shared_ptr<PdvController> pdv,
                                                         std::shared_ptr<const ProdutoDto> produto, std::vector<VendaItemPtr> candidatos)
    : DefaultDialog(context, new QWidget,
                    [context] {
                        DefaultDialog::Options o;
                        o.title = QStringLiteral("Selecione os sabores");
                        if (!telaCheia(context)) o.width = 500;
                        o.showCancelButton = false;
                        o.actions = {DialogAction::text(QStringLiteral("CANCELAR"), [](DefaultDialog& d) { d.closeWith(false); },
                                                        QStringLiteral("Btn cancelar sabores")),
                                     DialogAction::text(
                                         QStringLiteral("CONFIRMAR"),
                                         [](DefaultDialog& d) { detach(static_cast<InformarProdutosMultissabor&>(d).confirmar()); },
                                         QStringLiteral("Btn confirmar sabores"))};
                        return o;
                    }()),
      controller_(std::make_shared<InformarProdutosMultissaborController>(pdv ? pdv->complementos().composicao : nullptr, pdv))
{
    setObjectName(QStringLiteral("InformarProdutosMultissabor"));
    setBarrierDismissible(false);
    telaCheia_ = telaCheia(context);
    if (telaCheia_) {
        // The drawer placement with the window's width is the whole window.
        setPlacement(Placement::end);
        setPanelWidth(1 << 20);
        // A page of its own: the whole window, white, without the dialog's corners.
        panel()->setObjectName(QStringLiteral("multissaborTelaCheia"));
        // The rule is tied to the object name because QLabel derives from QFrame; a plain QFrame
        // rule would paint the labels inside as well.
        panel()->setStyleSheet(QStringLiteral("QFrame#multissaborTelaCheia { background: white; }"));
    }
    // Must come before the limit is read below, since limiteSabores() gets it from this product.
    controller_->prodMultissabor = produto;

    auto* col = new QVBoxLayout(content());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* nome = new QLabel;
    nome->setObjectName(QStringLiteral("descricaoMultissabor"));
    nome->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    const QString descricao = produto ? produto->descricao.value_or(QString()) : QString();
    // The name is cut at 440 pixels to stay on one line; the tooltip keeps it in full.
    nome->setText(nome->fontMetrics().elidedText(descricao, Qt::ElideRight, 440));
    nome->setToolTip(descricao);
    col->addWidget(nome);
    // A limit of 1 gives "Escolha até 1 sabor", a limit of 3 "Escolha até 3 sabores". With 0 there
    // is no limit and no label, so limite_ is not set here.
    const int limite = controller_->limiteSabores();
    if (limite > 0) {
        limite_ = new QLabel(QStringLiteral("Escolha até %1 %2").arg(limite).arg(limite < 2 ? QStringLiteral("sabor") : QStringLiteral("sabores")));
        limite_->setObjectName(QStringLiteral("limiteSabores"));
        limite_->setStyleSheet(QStringLiteral("font-size: 13px; color: #6b6b70;"));
        col->addWidget(limite_);
    }

    for (size_t k = 0; k < candidatos.size(); ++k) {
        const VendaItemPtr& c = candidatos[k];
        auto* linha = new QWidget;
        linha->setObjectName(QStringLiteral("sabor ") + c->descricao.peek());
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(0, 6, 0, 6);
        l->setSpacing(10);
        l->addWidget(fotoSabor());
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        auto* d = new QLabel(c->descricao.peek());
        d->setWordWrap(true);
        d->setStyleSheet(QStringLiteral("font-size: 14px;"));
        textos->addWidget(d);
        auto* preco = new QLabel(DoubleExtension::money(c->valorTotalBruto()) + QStringLiteral(" ") + c->descricaoUnidade.peek());
        preco->setStyleSheet(QStringLiteral("font-size: 13px; color: #6b6b70;"));
        textos->addWidget(preco);
        l->addLayout(textos, 1);
        Linha reg;
        reg.candidato = c;
        reg.menos = botaoSabor(AppIcons::Kind::minus, QStringLiteral("Btn menos ") + c->descricao.peek());
        reg.qtd = new QLabel;
        reg.qtd->setMinimumWidth(22);
        reg.qtd->setAlignment(Qt::AlignCenter);
        reg.qtd->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
        reg.mais = botaoSabor(AppIcons::Kind::add, QStringLiteral("Btn mais ") + c->descricao.peek());
        // The buttons keep the row's index, which mais() and menos() use on linhas_. It holds
        // because each pass of the loop adds exactly one row, in the order of the candidates.
        const int indice = static_cast<int>(k);
        QObject::connect(reg.menos, &QToolButton::clicked, this, [this, indice] { menos(indice); });
        QObject::connect(reg.mais, &QToolButton::clicked, this, [this, indice] { mais(indice); });
        l->addWidget(reg.menos);
        l->addWidget(reg.qtd);
        l->addWidget(reg.mais);
        linhas_.push_back(reg);
        col->addWidget(linha);
    }
    auto* divisor = new QFrame;
    divisor->setFrameShape(QFrame::HLine);
    divisor->setStyleSheet(QStringLiteral("color: #dcdce0;"));
    col->addWidget(divisor);
    auto* totalLinha = new QHBoxLayout;
    auto* rotulo = new QLabel(QStringLiteral("Valor total"));
    rotulo->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    totalLinha->addWidget(rotulo);
    totalLinha->addStretch(1);
    total_ = new QLabel;
    total_->setObjectName(QStringLiteral("valorTotalMultissabor"));
    total_->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700;"));
    totalLinha->addWidget(total_);
    col->addLayout(totalLinha);
    if (telaCheia_) col->addStretch(1);
    // Fills in the quantities and the total, whose labels were created empty, and sets the first
    // state of the buttons. It needs total_ to exist.
    atualizar();
}

// Compares the exact description. If two rows share it the first one wins, and -1 means there is
// none.
int InformarProdutosMultissabor::linhaDoSabor(const QString& descricao) const
{
    for (size_t k = 0; k < linhas_.size(); ++k)
        if (linhas_[k].candidato->descricao.peek() == descricao) return static_cast<int>(k);
    return -1;
}

// The rows do not follow the controller by themselves, so each change has to be followed by this
// call. Plus depends on the overall total: with a limit of 2 and two flavours chosen, it is
// disabled in every row, even those at 0. Minus depends only on its own row.
void InformarProdutosMultissabor::atualizar()
{
    const bool pode = controller_->podeInserirSabores();
    for (const Linha& l : linhas_) {
        const double n = controller_->quantidadeDoSabor(l.candidato->idProduto);
        l.qtd->setText(DoubleExtension::numberFormat(n, 0).trimmed());
        l.menos->setEnabled(n >= 1);
        l.mais->setEnabled(pode);
    }
    total_->setText(DoubleExtension::money(controller_->valorTotalMultissabor.peek()));
}

void InformarProdutosMultissabor::mais(int linha)
{
    if (!controller_->podeInserirSabores()) return;
    // Adds a clone, so the candidate stays a template for the next press and each entry is an
    // object of its own.
    controller_->adicionarSabor(linhas_[static_cast<size_t>(linha)].candidato->clone());
    atualizar();
}

void InformarProdutosMultissabor::menos(int linha)
{
    // This clone never enters the list; it only carries the idProduto by which removerSabor()
    // finds the entry.
    const VendaItemPtr copia = linhas_[static_cast<size_t>(linha)].candidato->clone();
    controller_->removerSabor(*copia);
    atualizar();
}

QCoro::Task<void> InformarProdutosMultissabor::confirmar()
{
    // A second press while save() is waiting for the complements dialog is ignored; otherwise the
    // same items could be added twice.
    if (salvando_) co_return;
    salvando_ = true;
    QPointer<InformarProdutosMultissabor> self(this);
    // Keeps the controller alive until save() finishes, even if the dialog is destroyed during the
    // wait.
    auto controller = controller_;
    std::exception_ptr falha;
    bool salvo = false;
    try {
        auto gravacao = controller->save();
        salvo = co_await std::move(gravacao);
    } catch (...) {
        falha = std::current_exception();
    }
    // Comes before any member is touched, because the dialog may have been destroyed during the
    // await.
    if (!self) co_return;
    // Cleared after a failure or a refusal too, so the user can correct the choice and confirm
    // again.
    salvando_ = false;
    if (falha) {
        auto erro = ErrorDialog::show(this, falha);
        co_await std::move(erro);
        co_return;
    }
    // When the complements were refused the dialog stays open with the chosen flavours.
    if (salvo) closeWith(true);
}

// Completes when the dialog closes and passes on no result: on confirmation save() has already put
// the items in the sale.
QCoro::Task<void> InformarProdutosMultissabor::show(QWidget* context, std::shared_ptr<PdvController> pdv,
                                                    std::shared_ptr<const ProdutoDto> produto, std::vector<VendaItemPtr> candidatos)
{
    auto* d = new InformarProdutosMultissabor(context, std::move(pdv), std::move(produto), std::move(candidatos));
    auto espera = d->showAndWait();
    co_await std::move(espera);
}
